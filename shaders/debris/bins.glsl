// Which pieces can touch each tile of the picture: one texel per tile, the 96 pieces as four 24-bit
// masks (exact in floats), so the composite visits only the pieces near its pixel.
uniform vec2 binCell;  // a tile's size in uv

void main()
{
	vec2 lo = floor( gl_FragCoord.xy ) * binCell, hi = lo + binCell;
	vec2 loP = vec2( lo.x * aspect, lo.y ), hiP = vec2( hi.x * aspect, hi.y );
	uint bits[4] = uint[4]( 0u, 0u, 0u, 0u );
	for( int i = 0; i < 96; ++i )
	{
		PieceView v = viewPiece( i );
		if( v.s1.x <= 0.0 ) continue;
		bool near = distance( clamp( v.centre, loP, hiP ), v.centre ) <= v.reach;
		bool shadow = lo.y < kShadowBottom && v.s0.y - 0.03 < kShadowHeight &&
		              abs( clamp( v.centre.x, loP.x, hiP.x ) - v.centre.x ) <= kShadowReach * v.size;
		if( near || shadow ) bits[i / 24] |= 1u << uint( i % 24 );
	}
	fragColor = vec4( float( bits[0] ), float( bits[1] ), float( bits[2] ), float( bits[3] ) );
}
