// ---- Circuit: a mirror-symmetric neon tape circuit painted on each face, around eyes and mouth.

const vec3 CIRCUIT_NEON = vec3( 0.55, 1.0, 0.15 );

vec4 styleCircuit( Frag f )
{
    vec4 res = vec4( f.rgb * f.s.a, f.s.a );
    for( uint bits = faceBits(); FACES_LEFT( bits ); bits &= bits - 1u )
    {
        int i = findLSB( bits );
        FaceSlot F = faceSlot( i );
        if( F.fa < 0.05 ) continue;
        vec2 hs = 0.5 * ( F.hi - F.lo );
        if( hs.x == 0.0 || hs.y == 0.0 ) continue; // a box without width or height has no circuit
        vec2 c = vec2( 0.5 * ( F.e1.x + F.e2.x ), 0.5 * ( F.lo.y + F.hi.y ) );
        vec2 fp = ( f.P - c ) / hs;
        float eyeGap = 0.28 * length( F.e2 - F.e1 );
        if( length( fp * vec2( 1.05, 0.85 ) ) > 1.0 ) continue;                               // outside the face
        if( length( f.P - F.e1 ) < eyeGap || length( f.P - F.e2 ) < eyeGap ) continue;
        if( fp.y < -0.55 && abs( fp.x ) < 0.38 ) continue;                                    // mouth
        // the same pattern on every face, mirrored about its centre line
        vec2 g = vec2( abs( fp.x ), fp.y ) * vec2( 3.0, 3.6 ) + vec2( 0.0, 3.6 );
        vec2 cid = floor( g ), fr = fract( g );
        float cellPx = 2.0 * hs.y / 3.6;
        float d = 1000.0;
        if( hash21( cid + 3.1 ) > 0.45 ) d = min( d, fr.y * cellPx );
        if( hash21( cid + 17.3 ) > 0.5 ) d = min( d, fr.x * cellPx );
        if( hash21( cid + 41.0 ) > 0.7 ) d = min( d, abs( fr.x - fr.y ) * cellPx * 0.7 );
        float w = max( Line_Width, 0.5 ) * f.px * 4.5 * ( hs.y / 0.18 ); // traces scale with the face
        float core = 1.0 - smoothstep( 0.35 * w, 0.45 * w, d );
        float tape = 1.0 - smoothstep( 0.9 * w, w, d );
        float glow = 0.35 * exp( -d / ( 1.5 * w ) );
        res = over( vec4( CIRCUIT_NEON * glow, 1.0 ) * glow * F.fa, res );
        res = over( vec4( vec3( 0.02 ), 1.0 ) * tape * F.fa, res );
        res = over( vec4( CIRCUIT_NEON * 1.2, 1.0 ) * core * F.fa, res );
    }
    return safePM( res );
}
