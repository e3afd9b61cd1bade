#version 410 core
// Plain pass vertex stage: position passed through, uv straight from the quad (no maxUV scaling).
layout( location = 0 ) in vec4 vPosition;
layout( location = 1 ) in vec2 vUV;
out vec2 uv;
void main()
{
	gl_Position = vPosition;
	uv = vUV;
}
