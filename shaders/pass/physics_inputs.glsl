#version 410 core
// What the body-physics window reads, once per texel: the signal's central differences across and
// along (r, g) and its change since the last frame (b). The target is the field with a border of
// `pad` texels on every side holding what the field's edge texels give when the indices are clamped,
// as sampling the field beyond its edge does; a bilinear tap of this target then equals the same
// differences taken between bilinear taps of the field, at the edges too.
out vec4 fragColor;
uniform sampler2D fieldTex;   // smoothed mask field
uniform sampler2D springTex;  // b/a: last frame's soft mask and luma
uniform int pad;

ivec2 texelOf( ivec2 p ) { return clamp( p, ivec2( 0 ), textureSize( fieldTex, 0 ) - 1 ); }
float sig( ivec2 p ) { vec4 f = texelFetch( fieldTex, texelOf( p ), 0 ); return 0.75 * f.g + 0.25 * f.a; }
float sigPrev( ivec2 p ) { vec4 v = texelFetch( springTex, texelOf( p ), 0 ); return 0.75 * v.b + 0.25 * v.a; }

void main()
{
	ivec2 p = ivec2( gl_FragCoord.xy ) - pad;
	ivec2 dx = ivec2( 1, 0 ), dy = ivec2( 0, 1 );
	fragColor = vec4( sig( p + dx ) - sig( p - dx ), sig( p + dy ) - sig( p - dy ), sig( p ) - sigPrev( p ), 0.0 );
}
