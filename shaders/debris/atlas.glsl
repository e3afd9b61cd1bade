// Piece tiles: a piece born this frame gets the effect picture under it, the others keep theirs.
uniform sampler2D fxTex;
uniform sampler2D prevAtlas;
uniform sampler2D s0Tex;
uniform sampler2D s2Tex;
uniform float aspect;

void main()
{
	ivec2 texel = ivec2( gl_FragCoord.xy );
	ivec2 tile = texel / 32;
	int piece = tile.x + tile.y * 12;
	vec4 s2 = texelFetch( s2Tex, ivec2( piece, 0 ), 0 );
	if( s2.z < 0.5 )
	{
		fragColor = texelFetch( prevAtlas, texel, 0 );
		return;
	}
	vec2 local = ( vec2( texel - tile * 32 ) + 0.5 ) / 16.0 - 1.0;
	vec2 centre = texelFetch( s0Tex, ivec2( piece, 0 ), 0 ).xy;
	fragColor = textureLod( fxTex, centre + local * s2.x * vec2( 1.0 / aspect, 1.0 ), 0.0 );
}
