// Shared by the debris programs: the per-piece hash and the outline's outward normal.
in vec2 uv;
out vec4 fragColor;

float h21( vec2 p )
{
	p = fract( p * vec2( 123.34, 456.21 ) );
	p += dot( p, p + 45.32 );
	return fract( p.x * p.y );
}

// Outward normal of the person's outline at p, in aspect space (x times the aspect): down the
// gradient of the large mask blur. Zero when the gradient is shorter than minLength.
vec2 outlineNormal( sampler2D field, vec2 p, float aspect, float minLength )
{
	const float e = 0.004;
	vec2 g = vec2( textureLod( field, p + vec2( e, 0.0 ), 0.0 ).b - textureLod( field, p - vec2( e, 0.0 ), 0.0 ).b,
	               textureLod( field, p + vec2( 0.0, e ), 0.0 ).b - textureLod( field, p - vec2( 0.0, e ), 0.0 ).b );
	g.x /= aspect;
	float len = length( g );
	return len < minLength ? vec2( 0.0 ) : -g / len;
}
