#version 410 core
// Person mask at field resolution: r = mean mask of four taps, a = mean premultiplied luma.
// maskMode 0: input alpha; 1: luma key on the un-premultiplied colour; 2: everything, where the
// mask's blurs (g, b) are 1 as well and the blur passes are skipped.
in vec2 uv;
out vec4 fragColor;
uniform sampler2D inputTexture;
uniform vec2 maxUV;
uniform vec2 fieldTexel;
uniform int maskMode;
uniform float lumaKey;

void main()
{
	vec2 o = fieldTexel * 0.25;
	float m = 0.0, l = 0.0;
	for( int k = 0; k < 4; ++k )
	{
		vec2 tap = uv + vec2( ( k & 1 ) == 0 ? -o.x : o.x, k < 2 ? -o.y : o.y );
		vec4 c = texture( inputTexture, clamp( tap, 0.0, 1.0 ) * maxUV );
		vec3 s = c.a > 0.0001 ? c.rgb / c.a : vec3( 0.0 );
		float y = dot( s, vec3( 0.299, 0.587, 0.114 ) );
		float mk = maskMode == 0 ? c.a
		         : maskMode == 1 ? smoothstep( lumaKey - 0.04, lumaKey + 0.04, y ) * ( c.a >= 0.0001 ? 1.0 : 0.0 )
		         : 1.0;
		m += mk;
		l += y * c.a;
	}
	fragColor = maskMode == 2 ? vec4( 1.0, 1.0, 1.0, l * 0.25 ) : vec4( m * 0.25, 0.0, 0.0, l * 0.25 );
}
