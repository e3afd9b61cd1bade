// ---- Eye Clone: a grainy black-and-white frame, the eyes cloned into numbered green boxes placed
// by the layout table (preTex, one texel per clone and face slot).

const vec3 CLONE_GREEN = vec3( 0.25, 1.0, 0.35 );

// The clones of slot i to visit at this pixel (x: 0-19, y: 20-39, as bits): those that can reach its
// tile, else the first n.
uvec2 cloneBits( int i, int n )
{
    uvec2 every = uvec2( n >= 20 ? 0xfffffu : ( 1u << uint( max( n, 0 ) ) ) - 1u, n > 20 ? ( 1u << uint( n - 20 ) ) - 1u : 0u );
    if( faceTileInfo.z < 0.5 ) return every;
    int rows = max( int( faceTileInfo.w + 0.5 ), 1 );
    ivec2 tile = faceTile();
    vec4 c = texelFetch( faceTiles, ivec2( tile.x, tile.y * rows + i ), 0 );
    return uvec2( uint( c.r ), uint( c.g ) ) & every;
}

vec4 styleEyeClone( Frag f )
{
    float bw = clamp( ( f.L - 0.5 ) * 1.2 + 0.5 + 1.5 * f.grain, 0.0, 1.0 );
    vec4 res = vec4( vec3( bw ) * f.s.a, f.s.a );
    float lw = max( Line_Width, 0.5 ) * f.px;
    int n = min( int( Clones + 0.5 ), 40 );
    vec2 digit = vec2( 7.0, 10.0 ) * f.px * Label_Size;
    for( uint bits = faceBits(); FACES_LEFT( bits ); bits &= bits - 1u )
    {
        int i = findLSB( bits );
        FaceSlot F = faceSlot( i );
        if( F.fa < 0.05 ) continue;
        float ed = max( length( F.e2 - F.e1 ), 0.01 );
        vec2 cr = vec2( 0.42, 0.26 ) * ed;
        res = over( vec4( CLONE_GREEN, 1.0 ) * boxLine( abs( f.P - F.e1 ), cr, lw ) * F.fa, res );
        res = over( vec4( CLONE_GREEN, 1.0 ) * boxLine( abs( f.P - F.e2 ), cr, lw ) * F.fa, res );
        // A clone replaces everything under its box, so only the last one covering the pixel is
        // sampled, once, after the loop; the outlines and numbers drawn since then wait in ov.
        vec4 ov = vec4( 0.0 );
        vec2 sampleAt = vec2( 0.0 );
        bool replaced = false;
        // one loop over both halves, 0-19 then 20-39: a loop's body runs at least once
        for( uvec2 cb = cloneBits( i, n ); cb != uvec2( 0u ); )
        {
            int k;
            if( cb.x != 0u )
            {
                k = findLSB( cb.x );
                cb.x &= cb.x - 1u;
            }
            else
            {
                k = 20 + findLSB( cb.y );
                cb.y &= cb.y - 1u;
            }
            vec4 t = texelFetch( preTex, ivec2( k, i ), 0 );
            vec2 bh = cr * t.z, lp = f.P - t.xy;
            vec2 ext = max( bh + lw, vec2( 16.0, 11.0 ) * f.px * Label_Size );
            if( abs( lp.x ) >= ext.x || abs( lp.y ) >= ext.y ) continue;
            if( abs( lp.x ) < bh.x && abs( lp.y ) < bh.y )
            {
                replaced = true;
                sampleAt = ( t.w < 0.5 ? F.e1 : F.e2 ) + lp / t.z; // the eye, magnified
                ov = vec4( 0.0 );
            }
            ov = over( vec4( CLONE_GREEN, 1.0 ) * boxLine( abs( lp ), bh, lw ) * F.fa, ov );
            if( Labels )
            {
                // two digits, 01 to 40, in the box's top-right corner, lowered inside the box while
                // the box reaches over the picture's top edge
                float drop = clamp( t.y + bh.y - 1.0, 0.0, max( 2.0 * bh.y - 11.0 * f.px * Label_Size, 0.0 ) );
                vec2 cell = ( lp + vec2( 0.0, drop ) - bh + vec2( 16.0, 11.0 ) * f.px * Label_Size ) / digit;
                int ci = int( floor( cell.x ) );
                int dg = ci == 0 ? ( k + 1 ) / 10 : ci == 1 ? ( k + 1 ) % 10 : -1;
                if( dg >= 0 ) ov = over( vec4( CLONE_GREEN, 1.0 ) * glyph( vec2( fract( cell.x ), cell.y ), dg ) * F.fa, ov );
            }
        }
        if( replaced )
        {
            float g = luma( srcRGB( toUV( sampleAt ) ) );
            res = vec4( mix( vec3( g ), g * vec3( 0.9, 1.0, 0.9 ), 0.2 ), 1.0 );
        }
        res = over( ov, res );
    }
    return safePM( res );
}
