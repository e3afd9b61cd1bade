// ---- Mesh: a grainy black-and-white frame with a triangulated wireframe bulging around each head.

vec4 styleMesh( Frag f )
{
    float bw = clamp( ( f.L - 0.5 ) * 1.2 + 0.5 + f.grain, 0.0, 1.0 );
    vec4 res = vec4( mix( f.rgb, vec3( bw ), Tint ) * f.s.a, f.s.a );
    for( uint bits = faceBits(); FACES_LEFT( bits ); bits &= bits - 1u )
    {
        int i = findLSB( bits );
        FaceSlot F = faceSlot( i );
        if( F.fa < 0.05 ) continue;
        vec2 fc = 0.5 * ( F.lo + F.hi ), fh = 0.5 * ( F.hi - F.lo ) * vec2( 1.0, 1.15 );
        if( fh.x == 0.0 || fh.y == 0.0 ) continue; // a box without width or height has no mesh
        vec2 fp = ( f.P - fc ) / fh;
        float r = length( fp );
        if( r > 1.05 ) continue;
        vec2 g = 5.0 * fp / max( 0.35, 1.0 - 0.35 * r * r ); // the grid wraps around the head
        vec2 gf = fract( g );
        vec2 edge = min( gf, 1.0 - gf );
        float d = min( min( edge.x, edge.y ), abs( gf.x - gf.y ) * 0.7071 ) * fh.y / 5.0;
        float fe = 1.0 - smoothstep( 0.9, 1.05, r );
        float ln = ( 1.0 - smoothstep( 0.0, 1.1 * f.px, d ) ) * fe * F.fa;
        float dt = ( 1.0 - smoothstep( 0.05, 0.09, length( fract( g + 0.5 ) - 0.5 ) ) ) * F.fa * fe;
        float m = max( ln, dt );
        res = over( vec4( vec3( 0.95 * m ), m ), res );
    }
    return safePM( res );
}
