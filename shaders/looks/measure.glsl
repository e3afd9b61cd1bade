// ---- Measure: eye and lip crops pasted into tilted quads around the face, chained by blue
// measuring lines, each with a numeric tag.

const vec3 MEASURE_BLUE = vec3( 0.25, 0.4, 0.95 );

// The dice of quad k of slot i in this layout.
vec3 measureDice( int k, int i, float layoutStep )
{
    return hash32( vec2( float( k ), float( i ) + 0.1 * layoutStep ) );
}

// The corner quad qc's reading hangs from: its turned corner, lowered while the quad's centre is in
// the picture so that the reading's plate (1.2 th over the corner) stays under the top edge.
vec2 measureTagCorner( vec2 qc, mat2 R, vec2 qh, float th )
{
    vec2 c = qc + R * qh;
    if( qc.y <= 1.0 ) c.y = min( c.y, 1.0 - 1.2 * th );
    return c;
}

vec4 styleMeasure( Frag f )
{
    vec4 res = vec4( f.rgb * f.s.a, f.s.a );
    float lw = max( Line_Width, 0.5 ) * f.px * 0.7;
    float th = 9.0 * f.px * Label_Size;
    float layoutStep = floor( 0.25 * time * Clone_Rate ); // a new layout every 4 / Clone_Rate seconds
    for( uint bits = faceBits(); FACES_LEFT( bits ); bits &= bits - 1u )
    {
        int i = findLSB( bits );
        FaceSlot F = faceSlot( i );
        if( F.fa < 0.05 ) continue;
        vec2 fc = 0.5 * ( F.lo + F.hi ), fh = 0.5 * ( F.hi - F.lo );
        float ed = length( F.e2 - F.e1 );
        vec2 r = abs( f.P - fc ) - fh * vec2( 1.7, 1.5 );
        if( r.x > ed + 3.4 * th + 2.0 * lw + 2.0 * f.px || r.y > ed + 1.4 * th + 2.0 * lw + 2.0 * f.px ) continue;
        vec2 mouth = vec2( 0.5 * ( F.e1.x + F.e2.x ), F.lo.y + 0.45 * fh.y );
        // The quads that can touch the pixel: its crop or outline, the line from the quad before, or
        // its reading. Only those are drawn, in order.
        uint near = 0u;
        vec2 prev = fc;
        for( int k = 0; k < 7; k++ )
        {
            vec3 h = measureDice( k, i, layoutStep );
            vec2 qc = fc + ( h.xy - 0.5 ) * fh * vec2( 3.4, 3.0 );
            vec2 qh = ed * vec2( 0.45 + 0.35 * h.z, 0.3 + 0.2 * h.x );
            mat2 R = rot2( ( h.z - 0.5 ) * 1.2 );
            vec2 lp = R * ( f.P - qc );
            vec2 tq = ( f.P - measureTagCorner( qc, R, qh, th ) ) / vec2( 0.75 * th, th );
            if( all( lessThan( abs( lp ), 1.001 * ( qh + lw ) ) ) || segDist( f.P, prev, qc ) < 1.001 * lw
                || ( tq.x >= -0.21 && tq.x < 4.21 && tq.y >= -0.21 && tq.y < 1.21 ) )
                near |= 1u << uint( k );
            prev = qc;
        }
        for( ; near != 0u; near &= near - 1u )
        {
            int k = findLSB( near );
            vec3 h = measureDice( k, i, layoutStep );
            int which = k % 3;
            vec2 feature = which == 0 ? F.e1 : which == 1 ? F.e2 : mouth;
            vec2 qc = fc + ( h.xy - 0.5 ) * fh * vec2( 3.4, 3.0 );
            vec2 prev = k == 0 ? fc : fc + ( measureDice( k - 1, i, layoutStep ).xy - 0.5 ) * fh * vec2( 3.4, 3.0 );
            vec2 qh = ed * vec2( 0.45 + 0.35 * h.z, 0.3 + 0.2 * h.x );
            mat2 R = rot2( ( h.z - 0.5 ) * 1.2 );
            vec2 lp = R * ( f.P - qc );
            if( abs( lp.x ) < qh.x && abs( lp.y ) < qh.y )
                res = vec4( srcRGB( toUV( feature + lp * ( 0.9 + 0.3 * h.y ) ) ), 1.0 );
            float ln = max( boxLine( abs( lp ), qh, lw ) * F.fa,
                            ( 1.0 - smoothstep( 0.0, lw, segDist( f.P, prev, qc ) ) ) * F.fa * 0.8 );
            res = over( vec4( MEASURE_BLUE, 1.0 ) * ln, res );

            // a reading "d.dd" on a light plate at the quad's turned corner
            vec2 tq = ( f.P - measureTagCorner( qc, R, qh, th ) ) / vec2( 0.75 * th, th );
            if( tq.x >= -0.2 && tq.x < 4.2 && tq.y >= -0.2 && tq.y < 1.2 )
            {
                int num = int( 999.0 * h.x );
                int ci = int( floor( tq.x ) );
                float ink;
                if( ci == 1 ) ink = abs( fract( tq.x ) - 0.3 ) <= 0.12 && tq.y >= 0.1 && tq.y <= 0.3 ? 1.0 : 0.0;
                else
                {
                    int dg = ci == 0 ? ( num / 100 ) % 10 : ci == 2 ? ( num / 10 ) % 10 : num % 10;
                    ink = glyph( vec2( fract( tq.x ), tq.y ), dg );
                }
                res = over( vec4( mix( vec3( 0.96, 1.0, 0.92 ), vec3( 0.05, 0.1, 0.3 ), ink ), 1.0 ) * F.fa, res );
            }
        }
    }
    return safePM( res );
}
