#version 410 core
// Scaled render back to the host's framebuffer, linear filtering.
in vec2 uv;
out vec4 fragColor;
uniform sampler2D src;
void main()
{
	fragColor = texture( src, uv );
}
