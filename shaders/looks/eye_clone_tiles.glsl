#version 410 core
// Eye Clone's tile lists, from the clone layout table, before the main pass. For every 16 x 16 pixel
// tile of the main pass, 25 texels in a column (y = tile row * 25 + k): for slot k < 24, r and g the
// clones 0-19 and 20-39 of that slot whose box, outline or number can reach the tile, b 1 when the
// slot's eye boxes can; texel 24, r the slots with anything in the tile, as bits. Reaching means
// within the clone's extent of the tile's pixels or the pixel around them.
out vec4 fragColor;
uniform sampler2D preTex;   // clone layout: P-space centre, scale, which eye
uniform vec4 faceInfo[24];  // alpha first
uniform vec4 faceEyes[24];  // texture coordinates
uniform int faceCount;
uniform int clones;         // per face, at most 40
uniform vec2 resolution;    // the main pass's resolution uniform
uniform vec2 passSize;      // the main pass's viewport size in pixels
uniform float lineWidth;    // in P-space
uniform vec2 numberReach;   // in P-space: how far every clone's number reaches from its centre

const int MAXF = 24;
const int ROWS = MAXF + 1;
const float TILE = 16.0;

vec2 tileLo = vec2( 0.0 ), tileHi = vec2( 0.0 ); // this tile's, set by main before any use

bool meets( vec2 centre, vec2 extent ) { return all( greaterThan( centre + extent, tileLo ) ) && all( lessThan( centre - extent, tileHi ) ); }

// The clones (r: 0-19, g: 20-39) and eye boxes (b) of slot i that can reach the tile.
vec3 slotReach( int i )
{
    if( i >= faceCount || faceInfo[ i ].x < 0.05 ) return vec3( 0.0 );
    vec2 aspect = vec2( resolution.x / max( resolution.y, 1.0 ), 1.0 );
    vec2 e1 = faceEyes[ i ].xy * aspect, e2 = faceEyes[ i ].zw * aspect;
    float ed = max( length( e2 - e1 ), 0.01 );
    vec2 cr = vec2( 0.42, 0.26 ) * ed;
    int n = min( clones, 40 );
    uvec2 every = uvec2( n >= 20 ? 0xfffffu : ( 1u << uint( max( n, 0 ) ) ) - 1u, n > 20 ? ( 1u << uint( n - 20 ) ) - 1u : 0u );
    if( isnan( ed ) || isinf( ed ) ) return vec3( vec2( every ), 1.0 );  // no bound: everything
    float eyes = meets( e1, cr + lineWidth ) || meets( e2, cr + lineWidth ) ? 1.0 : 0.0;
    uvec2 bits = uvec2( 0u );
    for( int k = 0; k < 40; k++ )
    {
        if( k >= n ) break;
        vec4 t = texelFetch( preTex, ivec2( k, i ), 0 );
        if( meets( t.xy, max( cr * t.z + lineWidth, numberReach ) ) )
        {
            if( k < 20 ) bits.x |= 1u << uint( k );
            else bits.y |= 1u << uint( k - 20 );
        }
    }
    return vec3( vec2( bits ), eyes );
}

void main()
{
    ivec2 p = ivec2( gl_FragCoord.xy );
    int k = p.y % ROWS;
    // P-space per pixel of the pass
    vec2 perPixel = vec2( resolution.x / max( resolution.y, 1.0 ), 1.0 ) / max( passSize, vec2( 1.0 ) );
    vec2 tile = vec2( p.x, p.y / ROWS );
    tileLo = ( tile * TILE - 1.0 ) * perPixel;
    tileHi = ( tile * TILE + TILE + 1.0 ) * perPixel;
    if( k < MAXF )
    {
        fragColor = vec4( slotReach( k ), 0.0 );
        return;
    }
    uint slots = 0u;
    for( int i = 0; i < MAXF; i++ )
        if( slotReach( i ) != vec3( 0.0 ) ) slots |= 1u << uint( i );
    fragColor = vec4( float( slots ), 0.0, 0.0, 0.0 );
}
