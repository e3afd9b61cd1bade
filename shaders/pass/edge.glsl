#version 410 core
// Temporal edge smoothing of the mask field: channels that changed a lot follow at once, small
// changes are eased in with the frame-rate independent minimum rate amin.
in vec2 uv;
out vec4 fragColor;
uniform sampler2D cur;
uniform sampler2D prev;
uniform float amin;
uniform float warm;

void main()
{
	vec4 c = texture( cur, uv );
	vec4 p = texture( prev, uv );
	vec4 a = clamp( amin + smoothstep( vec4( 0.06 ), vec4( 0.35 ), abs( c - p ) ), 0.0, 1.0 );
	fragColor = warm > 0.5 ? mix( p, c, a ) : c;
}
