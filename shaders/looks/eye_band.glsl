// ---- Eye Band: a neon band of nine stripes across the eyes, streaking out sideways.

const vec3 EBC[6] = vec3[6](
    vec3( 1.000, 0.257, 0.317 ), vec3( 0.419, 0.383, 0.962 ), vec3( 0.999, 0.449, 0.933 ),
    vec3( 0.397, 0.775, 1.000 ), vec3( 0.135, 1.000, 1.000 ), vec3( 1.000, 0.121, 1.000 ) );

vec4 styleEyeBand( Frag f )
{
    vec4 res = vec4( f.rgb * ( 1.0 - 0.6 * Tint ) * f.s.a, f.s.a );
    float ext = 1.2 * Band_Length;
    for( uint bits = faceBits(); FACES_LEFT( bits ); bits &= bits - 1u )
    {
        int i = findLSB( bits );
        FaceSlot F = faceSlot( i );
        if( F.fa < 0.05 ) continue;
        vec2 ec = 0.5 * ( F.e1 + F.e2 );
        vec2 ax = normalize( F.e2 - F.e1 + vec2( 0.00001, 0.0 ) ), ay = vec2( -ax.y, ax.x );
        float ed = length( F.e2 - F.e1 );
        vec2 lp = vec2( dot( f.P - ec, ax ), dot( f.P - ec, ay ) );
        float along = max( abs( lp.x ) - 1.1 * ed, 0.0 ); // beyond the band's core
        float inside = abs( lp.y ) <= 0.6 * ed * ( 1.0 - 0.35 * smoothstep( 0.0, ext + 0.001, along ) ) ? 1.0 : 0.0;
        inside *= 1.0 - smoothstep( 0.6 * ext, ext + 0.001, along );
        if( inside <= 0.0 ) continue;
        float sy = lp.y / max( 0.6 * ed, 1e-6 ) * 0.5 + 0.5;
        float st = floor( 9.0 * sy ) * 7.0 / 9.0;     // colours 0 0 1 2 3 3 4 5 5 from the bottom
        float core = 1.0 - smoothstep( 0.0, 0.45, abs( fract( 9.0 * sy ) - 0.5 ) );
        float flick = 0.85 + 0.15 * sin( 20.0 * time + 3.0 * st + 60.0 * along );
        vec3 c = EBC[ int( clamp( st, 0.0, 5.0 ) ) ] * ( 0.6 + 0.8 * core ) * flick + vec3( 0.5 * pow( core, 6.0 ) );
        float a = inside * F.fa * ( 0.75 + 0.25 * core );
        res = over( vec4( c * a, a ), res );
    }
    return safePM( res );
}
