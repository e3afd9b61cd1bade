#version 410 core
// Motion field: r = trail that spreads and fades, g = raw motion, b = field luma for the next frame.
in vec2 uv;
out vec4 fragColor;
uniform sampler2D inputTexture;
uniform vec2 maxUV;
uniform vec2 fieldTexel;
uniform sampler2D prevTex;
uniform float thr;
uniform float decay;
uniform float warm;

void main()
{
	vec2 o = fieldTexel * 0.25;
	float lc = 0.0;
	for( int k = 0; k < 4; ++k )
	{
		vec2 tap = uv + vec2( ( k & 1 ) == 0 ? -o.x : o.x, k < 2 ? -o.y : o.y );
		lc += dot( texture( inputTexture, clamp( tap, 0.0, 1.0 ) * maxUV ).rgb, vec3( 0.299, 0.587, 0.114 ) );
	}
	lc *= 0.25;
	vec4 p = texture( prevTex, uv );
	float raw = smoothstep( thr, 2.5 * thr + 0.02, abs( lc - p.b ) ) * warm;
	float nb = 0.25 * ( texture( prevTex, uv + vec2( fieldTexel.x, 0.0 ) ).r + texture( prevTex, uv - vec2( fieldTexel.x, 0.0 ) ).r
	                  + texture( prevTex, uv + vec2( 0.0, fieldTexel.y ) ).r + texture( prevTex, uv - vec2( 0.0, fieldTexel.y ) ).r );
	float h = max( raw, mix( p.r, nb, 0.5 ) * decay );
	fragColor = vec4( h, raw, lc, 1.0 );
}
