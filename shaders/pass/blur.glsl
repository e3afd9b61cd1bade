#version 410 core
// Separable blur of the mask: g = small blur (sigma 2 texels), b = large blur (sigma 4 taps of 3 texels).
// Pass 0 reads r for both; pass 1 reads g and b from pass 0's output.
in vec2 uv;
out vec4 fragColor;
uniform sampler2D src;
uniform vec2 dir;
uniform int passIndex;

void main()
{
	vec4 c = texture( src, uv );
	float small = 0.0, smallW = 0.0;
	for( int i = -4; i <= 4; ++i )
	{
		float w = exp( -float( i * i ) / 8.0 );
		vec4 t = texture( src, uv + dir * float( i ) );
		small += w * ( passIndex == 0 ? t.r : t.g );
		smallW += w;
	}
	float large = 0.0, largeW = 0.0;
	for( int i = -7; i <= 7; ++i )
	{
		float w = exp( -float( i * i ) / 32.0 );
		vec4 t = texture( src, uv + dir * float( 3 * i ) );
		large += w * ( passIndex == 0 ? t.r : t.b );
		largeW += w;
	}
	fragColor = vec4( c.r, small / smallW, large / largeW, c.a );
}
