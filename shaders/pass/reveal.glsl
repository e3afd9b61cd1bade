#version 410 core
// Motion-reveal history at input resolution: r = fading, spreading trail, g = raw motion.
in vec2 uv;
out vec4 fragColor;
uniform sampler2D cur;
uniform sampler2D prev;
uniform sampler2D hist;
uniform vec2 texel;
uniform float thr;
uniform float decay;
uniform float warm;

float lum( vec3 c ) { return dot( c, vec3( 0.299, 0.587, 0.114 ) ); }

float raw0( vec2 p )
{
	vec4 a = texture( cur, p );
	vec4 b = texture( prev, p );
	return max( abs( lum( a.rgb ) - lum( b.rgb ) ), 0.8 * abs( a.a - b.a ) ) >= thr ? 1.0 : 0.0;
}

void main()
{
	float n = 0.0;
	for( int j = -1; j <= 1; ++j )
		for( int i = -1; i <= 1; ++i )
			n += raw0( uv + vec2( i, j ) * texel );
	float raw = smoothstep( 2.5, 5.0, n ) * warm;
	float hb = 0.5 * texture( hist, uv ).r
	         + 0.125 * ( texture( hist, uv + vec2( 2.0 * texel.x, 0.0 ) ).r + texture( hist, uv - vec2( 2.0 * texel.x, 0.0 ) ).r
	                   + texture( hist, uv + vec2( 0.0, 2.0 * texel.y ) ).r + texture( hist, uv - vec2( 0.0, 2.0 * texel.y ) ).r );
	float h = max( raw, hb * decay );
	fragColor = vec4( h, raw, 0.0, 1.0 );
}
