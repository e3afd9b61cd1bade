// How piece i is seen in picture space (x times the aspect, y up): perspective from its depth, its
// centre and velocity on screen, and how far from its centre it can colour a pixel.
uniform sampler2D s0Tex;
uniform sampler2D s1Tex;
uniform sampler2D s2Tex;
uniform sampler2D s3Tex;
uniform float aspect;
uniform float lastDt;
uniform float mStretch, mExpand, mFlutA;

struct PieceView
{
	vec4 s0, s1, s2, s3;
	float persp;
	vec2 centre, velocity;
	float speed, size, reach;
};

PieceView viewPiece( int i )
{
	PieceView v;
	ivec2 texel = ivec2( i, 0 );
	v.s0 = texelFetch( s0Tex, texel, 0 );
	v.s1 = texelFetch( s1Tex, texel, 0 );
	v.s2 = texelFetch( s2Tex, texel, 0 );
	v.s3 = texelFetch( s3Tex, texel, 0 );
	vec2 camera = vec2( aspect * 0.5, 0.5 );
	v.persp = 2.0 / max( 2.0 + v.s3.x, 0.35 );
	v.centre = camera + ( v.s0.xy * vec2( aspect, 1.0 ) - camera ) * v.persp;
	v.velocity = v.s0.zw * vec2( aspect, 1.0 ) * v.persp;
	v.speed = length( v.velocity );
	v.size = v.s2.x * v.persp;
	v.reach = v.size * ( 1.0 + 8.0 * mStretch * v.speed ) * ( 1.0 + mExpand ) * 1.7 + 0.2 * mFlutA + 1.5 * v.speed * lastDt;
	return v;
}

// The floor contact shadow of a live piece at picture point P (only low in the picture).
float floorShadow( PieceView v, vec2 P )
{
	vec2 q = vec2( P.x - v.centre.x, 5.0 * ( P.y - 0.03 ) );
	return exp( -dot( q, q ) / max( 2.0 * v.size * v.size, 0.000001 ) ) * exp( -12.0 * max( v.s0.y - 0.03, 0.0 ) ) * 0.5;
}
const float kShadowBottom = 0.08, kShadowHeight = 0.2;
// Beyond this many sizes sideways a shadow stays below half a step of an 8-bit picture.
const float kShadowReach = 3.5;
