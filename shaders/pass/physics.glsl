#version 410 core
// Body physics at field resolution. Optical flow (Lucas-Kanade over a 5 x 5 window of the soft mask
// and luma) gives the body velocity; a damped spring driven by its acceleration gives the lag and
// overshoot displacement. One draw writes both: the spring state and the physics field.
in vec2 uv;
layout( location = 0 ) out vec4 springOut;
layout( location = 1 ) out vec4 physicsOut;
uniform sampler2D fieldTex;   // smoothed mask field
uniform sampler2D physTex;    // rg body velocity, ba displacement
uniform sampler2D springTex;  // rg spring velocity, b/a last frame's soft mask and luma
uniform sampler2D inputsTex;  // the signal's differences and change, on the field with a border
uniform vec2 inputsScale, inputsOffset;  // field uv to inputsTex uv
uniform vec2 fieldTexel;
uniform float dt;
uniform float inertia;
uniform float warm;

void main()
{
	vec4 f = texture( fieldTex, uv );
	vec4 P = texture( physTex, uv );
	vec4 V = texture( springTex, uv );

	float sxx = 0.0, sxy = 0.0, syy = 0.0, sxt = 0.0, syt = 0.0;
	for( int j = -2; j <= 2; ++j )
		for( int i = -2; i <= 2; ++i )
		{
			vec2 q = uv + vec2( i, j ) * 1.5 * fieldTexel;
			vec3 d = texture( inputsTex, q * inputsScale + inputsOffset ).rgb;
			vec2 g = d.rg / ( 2.0 * fieldTexel );
			float t = d.b / dt;
			float w = exp( -float( i * i + j * j ) * 0.25 );
			sxx += w * g.x * g.x; sxy += w * g.x * g.y; syy += w * g.y * g.y;
			sxt += w * g.x * t;   syt += w * g.y * t;
		}
	float tr = sxx + syy;
	float lambda = 0.02 * tr + 0.001;
	float det = ( sxx + lambda ) * ( syy + lambda ) - sxy * sxy;
	vec2 vn = -vec2( ( syy + lambda ) * sxt - sxy * syt, ( sxx + lambda ) * syt - sxy * sxt ) / max( det, 0.000001 );
	vn = clamp( vn, -4.0, 4.0 );
	vn *= smoothstep( 0.03, 0.09, length( vn ) );  // keying noise is not motion
	float w = smoothstep( 20.0, 200.0, tr ) * warm; // only where there is structure

	vec2 nbr = vec2( 0.0 );
	float nw = 0.0;
	for( int k = 0; k < 8; ++k )
	{
		float a = 6.28318530718 * float( k ) / 8.0;
		vec2 q = uv + vec2( cos( a ), sin( a ) ) * 2.5 * fieldTexel;
		float wk = 0.3 + texture( fieldTex, q ).g;
		nbr += wk * texture( physTex, q ).rg;
		nw += wk;
	}
	nbr /= nw;

	float inside = smoothstep( 0.3, 0.7, f.g );
	float keep = exp( -dt * mix( 4.0, 1.5, inside ) );
	vec2 vel = mix( mix( nbr, P.rg, 0.35 ) * keep, vn, 0.6 * w ) * warm;

	vec2 acc = clamp( ( vel - P.rg ) / dt, -6.0, 6.0 );
	const float k = 101.0;  // about 1.6 Hz
	float c = 2.0 * 0.35 * sqrt( k );
	vec2 sv = V.rg + ( -k * P.ba - c * V.rg - 3.0 * acc * inertia ) * dt;
	vec2 D = clamp( P.ba + sv * dt, -0.08, 0.08 );

	springOut = vec4( sv * warm, f.g, f.a );
	physicsOut = vec4( vel, D * warm );
}
