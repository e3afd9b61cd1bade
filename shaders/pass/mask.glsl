#version 410 core
// Person mask at field resolution: r = mean mask of four taps, a = mean premultiplied luma.
// maskMode 0: input alpha; 1: luma key on the un-premultiplied colour; 2: everything, where the
// mask's blurs (g, b) are 1 as well and the blur passes are skipped.
// With FIELD_MOTION defined the same draw also writes the motion field from the same four taps
// (location 1): r = trail that spreads and fades, g = raw motion, b = field luma for the next frame.
in vec2 uv;
layout( location = 0 ) out vec4 fragColor;
uniform sampler2D inputTexture;
uniform vec2 maxUV;
uniform vec2 fieldTexel;
uniform int maskMode;
uniform float lumaKey;
#ifdef FIELD_MOTION
layout( location = 1 ) out vec4 motionOut;
uniform sampler2D prevTex;  // the current motion field
uniform float thr;
uniform float decay;
uniform float warm;
#endif

void main()
{
	vec2 o = fieldTexel * 0.25;
	float m = 0.0, l = 0.0, lc = 0.0;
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
		lc += dot( c.rgb, vec3( 0.299, 0.587, 0.114 ) );  // luma as stored, premultiplied
	}
	fragColor = maskMode == 2 ? vec4( 1.0, 1.0, 1.0, l * 0.25 ) : vec4( m * 0.25, 0.0, 0.0, l * 0.25 );
#ifdef FIELD_MOTION
	lc *= 0.25;
	vec4 p = texture( prevTex, uv );
	float raw = smoothstep( thr, 2.5 * thr + 0.02, abs( lc - p.b ) ) * warm;
	float nb = 0.25 * ( texture( prevTex, uv + vec2( fieldTexel.x, 0.0 ) ).r + texture( prevTex, uv - vec2( fieldTexel.x, 0.0 ) ).r
	                  + texture( prevTex, uv + vec2( 0.0, fieldTexel.y ) ).r + texture( prevTex, uv - vec2( 0.0, fieldTexel.y ) ).r );
	float h = max( raw, mix( p.r, nb, 0.5 ) * decay );
	motionOut = vec4( h, raw, lc, 1.0 );
#endif
}
