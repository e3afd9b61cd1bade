// ---- Flower Veil: a dense band of small white blossoms wrapped around the head across the eyes,
// in three layers of cells, shaded as little spheres lit from above.

vec4 styleFlowerVeil( Frag f )
{
    vec4 res = vec4( f.rgb * f.s.a, f.s.a );
    const vec3 cellScale = vec3( 1.3, 1.0, 0.7 );
    vec3 light = normalize( vec3( -0.3, 0.6, 0.75 ) );
    for( uint bits = faceBits(); FACES_LEFT( bits ); bits &= bits - 1u )
    {
        int i = findLSB( bits );
        FaceSlot F = faceSlot( i );
        if( F.fa < 0.05 ) continue;
        vec2 ax, ay;
        float ed = faceAxes( F, ax, ay );
        vec2 ec = 0.5 * ( F.e1 + F.e2 ) + 0.08 * ed * ay;
        vec2 lp = vec2( dot( f.P - ec, ax ), dot( f.P - ec, ay ) );
        float W = ed * Veil_Width, H = ed * Veil_Height;
        float prof = H * ( 1.0 - 0.35 * smoothstep( 0.4, 1.0, abs( lp.x ) / W ) );
        if( abs( lp.x ) > 1.15 * W || abs( lp.y ) > 1.4 * prof ) continue;
        float cs = 0.09 * ed * Bloom_Size;
        lp.y += 0.6 * lp.x * lp.x / max( W, 0.0001 ) + 0.12 * lp.x; // curved and a little tilted

        vec4 acc = vec4( 0.0 );
        for( int j = 0; j < 3; j++ )
        {
            float fj = float( j ), sc = cs * cellScale[ j ];
            vec2 q = lp + vec2( 0.01 * ed * sin( 0.8 * time + fj ), 0.0 );
            vec2 base = floor( q / sc );
            // The 3 x 3 cells around the pixel whose blossom may cover it: a blossom shows only where
            // the dice pass (h.z below Density x inBand, and the clumping only lowers that) and inside
            // its outline (r below edge, at most 1; the turn leaves the distance). Only those are
            // shaded, in cell order.
            uint near = 0u;
            for( int n = 0; n < 9; n++ )
            {
                vec2 cell = base + vec2( float( n % 3 - 1 ), float( n / 3 - 1 ) );
                vec3 h = hash32( cell + 19.0 * fj + F.id );
                vec2 c = ( cell + 0.2 + 0.6 * h.xy ) * sc;
                float bandH = max( H * ( 1.0 - 0.35 * smoothstep( 0.4, 1.0, abs( c.x ) / W ) ), 0.0001 );
                float inBand = 1.0 - smoothstep( 0.55, 1.35, length( vec2( c.x / W, c.y / bandH ) ) );
                float rad = sc * ( 0.4 + 0.4 * h.x ) * ( 0.75 + 0.5 * inBand );
                if( h.z < Density * inBand * 1.001 && length( q - c ) < 1.001 * rad ) near |= 1u << uint( n );
            }
            for( ; near != 0u; near &= near - 1u )
            {
                int n = findLSB( near );
                vec2 cell = base + vec2( float( n % 3 - 1 ), float( n / 3 - 1 ) );
                vec3 h = hash32( cell + 19.0 * fj + F.id );
                vec2 c = ( cell + 0.2 + 0.6 * h.xy ) * sc;
                float bandH = max( H * ( 1.0 - 0.35 * smoothstep( 0.4, 1.0, abs( c.x ) / W ) ), 0.0001 );
                float inBand = 1.0 - smoothstep( 0.55, 1.35, length( vec2( c.x / W, c.y / bandH ) ) );
                float clump = smoothstep( 0.3, 0.7, vnoise( c / ( 3.0 * cs ) + F.id ) ); // puffy clumps with gaps
                if( h.z >= Density * inBand * ( 0.35 + 0.65 * clump ) ) continue;

                float rad = sc * ( 0.4 + 0.4 * h.x ) * ( 0.75 + 0.5 * inBand );
                float an = 6.28 * h.y + 0.2 * time * ( h.x - 0.5 );
                vec2 fq = ( q - c ) / rad;
                fq = vec2( cos( an ) * fq.x + sin( an ) * fq.y, -sin( an ) * fq.x + cos( an ) * fq.y );
                float r = length( fq );
                float open = fract( 13.0 * h.x ) >= 0.82 ? 1.0 : 0.0; // an open five-petal blossom, else a bud
                float edge = mix( 0.95, 0.72 + 0.28 * pow( 0.5 + 0.5 * cos( 5.0 * atan( fq.y, fq.x ) ), 0.6 ), open );
                float soft = 0.1 + 0.25 * ( 1.0 - fj / 2.0 );
                float fl = 1.0 - smoothstep( edge - soft, edge, r );
                if( fl <= 0.0 ) continue;

                vec3 nrm = vec3( fq, sqrt( max( 1.0 - r * r, 0.0 ) ) );
                float lit = 0.8 + 0.22 * nrm.z + 0.18 * nrm.y;
                float shine = pow( max( dot( nrm, light ), 0.0 ), 22.0 );
                float w = fj / 2.0;
                vec3 pc = vec3( clamp( 1.12 * lit, 0.0, 1.0 ) * ( 0.86 + 0.14 * w ) + 0.4 * shine * w );
                pc = mix( pc, vec3( 0.95, 0.9, 0.75 ), open * ( 1.0 - smoothstep( 0.08, 0.2, r ) ) ); // cream centre
                acc = over( acc, vec4( clamp( pc, 0.0, 1.0 ), 1.0 ) * fl );
                acc.rgb *= 1.0 - 0.14 * ( 1.0 - smoothstep( 0.8, 1.4, r ) ) * ( 1.0 - fl );
            }
        }
        res = over( acc * F.fa, res );
    }
    return safePM( res );
}
