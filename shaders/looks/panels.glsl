// ---- Panels: a surveillance wall. Each face is shown enlarged in a panel along the top, joined to
// its yellow box by a connector and tagged "IDID CC".

const vec3 PANEL_YELLOW = vec3( 1.0, 0.85, 0.1 );

vec4 stylePanels( Frag f )
{
    vec3 bg = mix( f.rgb, f.L * vec3( 0.9, 0.95, 1.0 ), 0.6 * Tint );
    vec4 res = vec4( bg * f.s.a, f.s.a );
    float lw = max( Line_Width, 0.5 ) * f.px;
    float slot = ASPECT() / float( max( faceCount, 1 ) );
    for( uint bits = faceBits(); FACES_LEFT( bits ); bits &= bits - 1u )
    {
        int i = findLSB( bits );
        FaceSlot F = faceSlot( i );
        if( F.fa < 0.05 ) continue;
        vec2 fc = 0.5 * ( F.lo + F.hi );
        vec2 fh = 0.5 * ( F.hi - F.lo ) * ( 1.0 + Box_Pad );
        res = over( vec4( PANEL_YELLOW, 1.0 ) * boxLine( abs( f.P - fc ), fh, lw ) * F.fa, res );

        vec2 pc = vec2( ( float( i ) + 0.5 ) * slot, 0.86 );
        vec2 ph = vec2( min( 0.42 * slot, 0.11 ), 0.1 );
        if( abs( f.P.x - pc.x ) < ph.x && abs( f.P.y - pc.y ) < ph.y )
        {
            vec3 c = srcRGB( toUV( fc + ( f.P - pc ) / ph * fh ) );
            res = vec4( mix( c, vec3( 1.0, 0.9, 0.6 ) * luma( c ), 0.15 ), 1.0 );
        }
        res = over( vec4( PANEL_YELLOW, 1.0 ) * boxLine( abs( f.P - pc ), ph, lw ) * F.fa, res );

        float sd = segDist( f.P, vec2( pc.x, pc.y - ph.y ), vec2( fc.x, fc.y + fh.y ) );
        res = over( vec4( PANEL_YELLOW, 1.0 ) * ( 1.0 - smoothstep( 0.0, 0.8 * lw, sd ) ) * F.fa * 0.8, res );

        if( Labels )
        {
            float lh = 11.0 * f.px * Label_Size;
            vec2 l0 = vec2( F.lo.x - fh.x * Box_Pad, labelY( F.hi.y + fh.y * Box_Pad + 2.0 * lw,
                                                             F.lo.y - fh.y * Box_Pad - 2.0 * lw - lh, lh, 0.0 ) );
            vec2 lq = ( f.P - l0 ) / vec2( 0.75 * lh, lh );
            if( lq.x >= 0.0 && lq.x < 7.0 && lq.y >= 0.0 && lq.y < 1.0 )
            {
                int dg = labelDigit( int( floor( lq.x ) ), F.id, F.conf );
                float ink = dg >= 0 ? glyph( vec2( fract( lq.x ), lq.y ), dg ) : 0.0;
                res = over( vec4( PANEL_YELLOW * ( 1.0 - ink ), 1.0 ) * F.fa, res );
            }
        }
    }
    return safePM( res );
}
