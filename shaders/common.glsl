// ---------------------------------------------------------------- OrvelFX common
// Shared vocabulary of every effect program: framework textures, aspect-space coordinates, hashes
// and noise, the person mask, colour helpers and premultiplied compositing. The standard uniforms
// (resolution, time, inputTexture, ...) and the parameters Scope, Mask_Source, Luma_Key and Inertia
// are declared in front of this text.
uniform vec2 maxUV;            // visible part of inputTexture
uniform sampler2D maskField;   // r mask, g small blur, b large blur, a premultiplied luma
uniform vec2 fieldTexel;
uniform float beatClock;       // host bars elapsed, fractional
uniform sampler2D motionField; // r motion history, g raw motion, b luma
uniform sampler2D physField;   // rg body velocity (uv / s), ba spring displacement (uv)
uniform sampler2D stateTex;
uniform vec2 stateTexel;
uniform float stateDt;
uniform int stateIter;
uniform sampler2D echoTex0;    // past frames, newest first
uniform sampler2D echoTex1;
uniform sampler2D echoTex2;
uniform sampler2D echoTex3;
uniform vec4 echoAge;
uniform int echoCount;
uniform sampler2D preTex;
uniform vec2 preTexel;

#define PI 3.14159265359
#define TAU 6.28318530718

// ---- texture access; p is normalised over the visible image and clamped before every read. Reads
// happen inside loops and branches that differ between neighbouring pixels, where implicit
// derivatives are undefined: every read takes level 0 explicitly (the host's texture may have mipmaps).
vec4 motionAt( vec2 p ) { return textureLod( motionField, clamp( p, 0.0, 1.0 ), 0.0 ); }
vec2 bodyVel( vec2 p ) { return textureLod( physField, clamp( p, 0.0, 1.0 ), 0.0 ).rg; }
vec2 inertiaD( vec2 p ) { return textureLod( physField, clamp( p, 0.0, 1.0 ), 0.0 ).ba; }
vec4 field( vec2 p ) { return textureLod( maskField, clamp( p, 0.0, 1.0 ), 0.0 ); }
vec4 stateAt( vec2 p ) { return textureLod( stateTex, clamp( p, 0.0, 1.0 ), 0.0 ); }
vec4 preAt( vec2 p ) { return textureLod( preTex, clamp( p, 0.0, 1.0 ), 0.0 ); }
vec4 cellOf( sampler2D t, vec2 p )
{
    ivec2 sz = textureSize( t, 0 );
    return texelFetch( t, clamp( ivec2( clamp( p, 0.0, 1.0 ) * vec2( sz ) ), ivec2( 0 ), max( sz - 1, ivec2( 0 ) ) ), 0 );
}
vec4 stateCell( vec2 p ) { return cellOf( stateTex, p ); }
vec4 preCell( vec2 p ) { return cellOf( preTex, p ); }
vec4 echoAt( int i, vec2 p )
{
    p = clamp( p, 0.0, 1.0 );
    if( i == 0 ) return textureLod( echoTex0, p, 0.0 );
    if( i == 1 ) return textureLod( echoTex1, p, 0.0 );
    if( i == 2 ) return textureLod( echoTex2, p, 0.0 );
    return textureLod( echoTex3, p, 0.0 );
}
vec4 srcPM( vec2 p ) { return textureLod( inputTexture, clamp( p, 0.0, 1.0 ) * maxUV, 0.0 ); }
vec3 srcRGB( vec2 p ) { vec4 c = srcPM( p ); return c.a > 0.0001 ? c.rgb / c.a : vec3( 0.0 ); }

// ---- coordinates: P-space has height 1, x from 0 to the aspect ratio, y up
float ASPECT() { return resolution.x / max( resolution.y, 1.0 ); }
float PX() { return 1.0 / max( resolution.y, 1.0 ); }
vec2 toP( vec2 uv ) { return vec2( uv.x * ASPECT(), uv.y ); }
vec2 toUV( vec2 P ) { return vec2( P.x / ASPECT(), P.y ); }
mat2 rot2( float a ) { float c = cos( a ), s = sin( a ); return mat2( c, s, -s, c ); }

// ---- hashes (sine-free) and noise
float hash11( float p ) { p = fract( p * 0.1031 ); p *= p + 33.33; p *= p + p; return fract( p ); }
float hash21( vec2 p ) { vec3 p3 = fract( vec3( p.xyx ) * 0.1031 ); p3 += dot( p3, p3.yzx + 33.33 ); return fract( ( p3.x + p3.y ) * p3.z ); }
vec2 hash22( vec2 p ) { vec3 p3 = fract( vec3( p.xyx ) * vec3( 0.1031, 0.1030, 0.0973 ) ); p3 += dot( p3, p3.yzx + 33.33 ); return fract( ( p3.xx + p3.yz ) * p3.zy ); }
vec3 hash32( vec2 p ) { vec3 p3 = fract( vec3( p.xyx ) * vec3( 0.1031, 0.1030, 0.0973 ) ); p3 += dot( p3, p3.yxz + 33.33 ); return fract( ( p3.xxy + p3.yzz ) * p3.zyx ); }

float vnoise( vec2 p )
{
    vec2 i = floor( p ), f = fract( p );
    vec2 u = f * f * ( 3.0 - 2.0 * f );
    float a = hash21( i ), b = hash21( i + vec2( 1.0, 0.0 ) );
    float c = hash21( i + vec2( 0.0, 1.0 ) ), d = hash21( i + vec2( 1.0, 1.0 ) );
    return mix( mix( a, b, u.x ), mix( c, d, u.x ), u.y );
}

vec3 _m289( vec3 x ) { return x - floor( x * ( 1.0 / 289.0 ) ) * 289.0; }
vec4 _m289( vec4 x ) { return x - floor( x * ( 1.0 / 289.0 ) ) * 289.0; }
vec4 _perm( vec4 x ) { return _m289( ( x * 34.0 + 1.0 ) * x ); }
vec4 _tis( vec4 r ) { return 1.79284291400159 - 0.85373472095314 * r; }

// 3D simplex noise, about -1..1
float snoise( vec3 v )
{
    const vec2 C = vec2( 1.0 / 6.0, 1.0 / 3.0 );
    const vec4 D = vec4( 0.0, 0.5, 1.0, 2.0 );
    vec3 i = floor( v + dot( v, C.yyy ) );
    vec3 x0 = v - i + dot( i, C.xxx );
    vec3 g = step( x0.yzx, x0.xyz );
    vec3 l = 1.0 - g;
    vec3 i1 = min( g.xyz, l.zxy ), i2 = max( g.xyz, l.zxy );
    vec3 x1 = x0 - i1 + C.xxx, x2 = x0 - i2 + C.yyy, x3 = x0 - D.yyy;
    i = _m289( i );
    vec4 p = _perm( _perm( _perm( i.z + vec4( 0.0, i1.z, i2.z, 1.0 ) ) + i.y + vec4( 0.0, i1.y, i2.y, 1.0 ) ) + i.x + vec4( 0.0, i1.x, i2.x, 1.0 ) );
    vec3 ns = 0.142857142857 * D.wyz - D.xzx; // 7 x 7 gradient lattice
    vec4 j = p - 49.0 * floor( p * ns.z * ns.z );
    vec4 x_ = floor( j * ns.z );
    vec4 y_ = floor( j - 7.0 * x_ );
    vec4 x = x_ * ns.x + ns.yyyy, y = y_ * ns.x + ns.yyyy;
    vec4 h = 1.0 - abs( x ) - abs( y );
    vec4 b0 = vec4( x.xy, y.xy ), b1 = vec4( x.zw, y.zw );
    vec4 s0 = floor( b0 ) * 2.0 + 1.0, s1 = floor( b1 ) * 2.0 + 1.0;
    vec4 sh = -step( h, vec4( 0.0 ) );
    vec4 a0 = b0.xzyw + s0.xzyw * sh.xxyy, a1 = b1.xzyw + s1.xzyw * sh.zzww;
    vec3 p0 = vec3( a0.xy, h.x ), p1 = vec3( a0.zw, h.y ), p2 = vec3( a1.xy, h.z ), p3 = vec3( a1.zw, h.w );
    vec4 nrm = _tis( vec4( dot( p0, p0 ), dot( p1, p1 ), dot( p2, p2 ), dot( p3, p3 ) ) );
    p0 *= nrm.x; p1 *= nrm.y; p2 *= nrm.z; p3 *= nrm.w;
    vec4 m = max( 0.6 - vec4( dot( x0, x0 ), dot( x1, x1 ), dot( x2, x2 ), dot( x3, x3 ) ), 0.0 );
    m = m * m;
    return 42.0 * dot( m * m, vec4( dot( p0, x0 ), dot( p1, x1 ), dot( p2, x2 ), dot( p3, x3 ) ) );
}

float fbm2( vec2 p )
{
    float s = 0.0, a = 0.5;
    for( int k = 0; k < 5; k++ ) { s += a * vnoise( p ); p = rot2( 0.5 ) * p * 2.03 + 11.7; a *= 0.5; }
    return s / 0.96875;
}

float fbm3( vec3 p )
{
    float s = 0.0, a = 0.5;
    for( int k = 0; k < 4; k++ ) { s += a * snoise( p ); p = p * 2.02 + vec3( 5.1, 1.7, 9.3 ); a *= 0.5; }
    return 0.5 + 0.5 * s / 0.9375;
}

// ---- mask and colour
float luma( vec3 c ) { return dot( c, vec3( 0.299, 0.587, 0.114 ) ); }

// Person mask at full resolution: the input alpha, a luma key, or everything.
float maskAt( vec2 p )
{
    if( Scope < 0.5 ) return 1.0;
    int m = int( floor( Mask_Source + 0.5 ) );
    if( m == 2 ) return 1.0;
    vec4 c = srcPM( p );
    if( m == 1 )
    {
        vec3 s = c.a > 0.0001 ? c.rgb / c.a : vec3( 0.0 );
        return smoothstep( Luma_Key - 0.04, Luma_Key + 0.04, luma( s ) ) * ( c.a >= 0.0001 ? 1.0 : 0.0 );
    }
    return c.a;
}

// Gradient of one maskField channel in uv units; points into the person.
vec2 fieldGrad( vec2 p, int ch )
{
    int c = clamp( ch, 0, 3 );
    vec2 e = 1.5 * fieldTexel;
    float l = field( p - vec2( e.x, 0.0 ) )[c], r = field( p + vec2( e.x, 0.0 ) )[c];
    float d = field( p - vec2( 0.0, e.y ) )[c], u = field( p + vec2( 0.0, e.y ) )[c];
    return vec2( r - l, u - d ) / max( 2.0 * e, vec2( 1e-6 ) );
}

vec3 grad4( float t, vec3 a, vec3 b, vec3 c, vec3 d )
{
    t = clamp( t, 0.0, 1.0 ) * 3.0;
    return t < 1.0 ? mix( a, b, t ) : t < 2.0 ? mix( b, c, t - 1.0 ) : mix( c, d, t - 2.0 );
}

vec3 hex( int h ) { return vec3( float( ( h >> 16 ) & 255 ), float( ( h >> 8 ) & 255 ), float( h & 255 ) ) / 255.0; }

vec4 outPM( vec3 c, float a ) { a = clamp( a, 0.0, 1.0 ); return vec4( clamp( c, 0.0, 1.0 ) * a, a ); }

// Transparent black for NaN or Inf (tested on the exponent bits, which no compiler folds away);
// otherwise clamped to 0..1 with rgb limited to alpha.
vec4 safePM( vec4 c )
{
    if( any( equal( floatBitsToUint( c ) & 0x7f800000u, uvec4( 0x7f800000u ) ) ) ) return vec4( 0.0 );
    c = clamp( c, 0.0, 1.0 );
    return vec4( min( c.rgb, vec3( c.a ) ), c.a );
}

vec4 over( vec4 top, vec4 under ) { return top + under * ( 1.0 - top.a ); }

// Relights a colour as an inflated body: the broad blur gives the volume, the mask the crisp rim,
// the luma the surface detail well inside the body.
vec3 vol3D( vec3 col, vec2 uv, float amt )
{
    if( amt <= 0.001 ) return col;
    vec4 f0 = field( uv );
    vec2 e = 2.0 * fieldTexel;
    vec4 w = vec4( 1.2, 0.35 * 7.0, 0.65 * 7.0, f0.r >= 0.2 ? 1.8 : 0.0 );
    float hx = dot( field( uv + vec2( e.x, 0.0 ) ) - field( uv - vec2( e.x, 0.0 ) ), w );
    float hy = dot( field( uv + vec2( 0.0, e.y ) ) - field( uv - vec2( 0.0, e.y ) ), w );
    vec3 N = normalize( vec3( -hx, -hy, 1.0 ) );
    vec3 Ld = normalize( vec3( -0.45, 0.55, 0.7 ) );
    vec3 H = normalize( Ld + vec3( 0.0, 0.0, 1.0 ) );
    float dif = ( 0.3 + max( dot( N, Ld ), 0.0 ) ) / ( 0.3 + Ld.z );
    float rim = pow( max( 1.0 - N.z, 0.0 ), 1.6 ) * 0.7;
    float spc = max( pow( max( dot( N, H ), 0.0 ), 40.0 ) - pow( H.z, 40.0 ), 0.0 ) * 0.55;
    float occ = mix( 0.7, 1.0, smoothstep( 0.1, 0.8, f0.b ) );
    vec3 lit = col * dif * occ + rim * col + vec3( spc );
    return mix( col, lit, amt * smoothstep( 0.02, 0.25, f0.r + 0.5 * f0.g ) );
}

vec4 vol3DPM( vec4 pm, vec2 uv, float amt )
{
    vec3 c = pm.a > 0.0001 ? pm.rgb / pm.a : vec3( 0.0 );
    return vec4( vol3D( c, uv, amt ) * pm.a, pm.a );
}
// ---------------------------------------------------------------- end common

// ---- body physics in aspect units
vec2 bodyVelP( vec2 p ) { return toP( bodyVel( p ) ) * 1.6; }
vec2 inertiaP( vec2 p ) { return toP( inertiaD( p ) ) * Inertia; }

// A shaded tube along the body outline (a level of the large blur), wobbling slowly.
vec4 rimTube3( vec2 uv, float width, vec3 c0, vec3 c1, float hi, float gloss, float inset, float lumpy )
{
    if( width <= 0.001 ) return vec4( 0.0 );
    float b = field( uv ).b;
    float lumps = ( fbm2( toP( uv ) * 7.0 + time * 0.1 ) - 0.5 ) * lumpy * 1.2;
    float hw = ( 0.05 + 0.14 * width ) * max( 1.0 + lumps, 0.2 );
    float s = ( b - ( 0.5 + 0.2 * inset ) ) / hw;
    float w = 1.0 - s * s;
    if( w <= 0.0 ) return vec4( 0.0 );
    vec2 g = normalize( fieldGrad( uv, 2 ) );
    vec3 N = normalize( vec3( g * s, sqrt( w ) ) );
    vec3 Ld = normalize( vec3( -0.4, 0.6, 0.7 ) );
    float dif = max( dot( N, Ld ), 0.0 );
    float spc = pow( max( dot( reflect( -Ld, N ), vec3( 0.0, 0.0, 1.0 ) ), 0.0 ), 20.0 + 60.0 * gloss );
    float fres = pow( 1.0 - clamp( N.z, 0.0, 1.0 ), 3.0 );
    vec3 col = mix( c0, c1, dif ) + ( hi * spc + 0.35 * fres ) * mix( vec3( 1.0 ), c1, 0.3 );
    return outPM( col, smoothstep( 0.0, 0.15, w ) );
}

// Studio_3D: relights the effect as a lit body, adds an edge tube and drops a soft shadow under it.
vec4 make3DPM( vec4 fx, vec2 uv, float relief, float edge, float shadow )
{
    vec4 f = field( uv );
    vec3 c = fx.a > 0.0001 ? fx.rgb / fx.a : vec3( 0.0 );
    vec2 e = 2.0 * fieldTexel;
    vec4 w = vec4( 0.0, 0.4 * 7.5, 0.6 * 7.5, 2.2 ) * relief;
    float hx = dot( field( uv + vec2( e.x, 0.0 ) ) - field( uv - vec2( e.x, 0.0 ) ), w );
    float hy = dot( field( uv + vec2( 0.0, e.y ) ) - field( uv - vec2( 0.0, e.y ) ), w );
    vec3 N = normalize( vec3( -hx, -hy, 1.0 ) );
    vec2 v = bodyVel( uv ) * 1.6;
    vec3 Lk = normalize( vec3( -0.45 - 0.5 * v.x, 0.62 - 0.5 * v.y, 0.62 ) );
    vec3 Lr = normalize( vec3( 0.75, 0.25, -0.35 ) );
    vec3 Lf = normalize( vec3( 0.5, -0.3, 0.8 ) );
    vec3 Hk = normalize( Lk + vec3( 0.0, 0.0, 1.0 ) );
    float key = max( dot( N, Lk ), 0.0 ) / max( Lk.z, 0.2 );
    float rim = clamp( ( dot( N, Lr ) + 0.45 ) / 1.45, 0.0, 1.0 ) * ( 1.0 - N.z );
    float fill = max( dot( N, Lf ), 0.0 );
    float coat = pow( max( dot( N, Hk ), 0.0 ), 110.0 ), broad = pow( max( dot( N, Hk ), 0.0 ), 14.0 );
    float occ = mix( 0.55, 1.0, smoothstep( 0.45, 0.92, f.b ) );
    vec3 lit = c * ( 0.75 * key * vec3( 1.0, 0.93, 0.82 ) + 0.2 * fill * vec3( 0.8, 0.9, 1.0 ) + 0.15 ) * occ
             + rim * vec3( 0.55, 0.75, 1.0 ) * 0.6 + vec3( 0.9 * coat + 0.12 * broad ) * occ;
    lit = 1.0 - exp( -1.7 * lit );
    lit = clamp( mix( vec3( luma( lit ) ), lit, 1.18 ), 0.0, 1.0 );
    vec4 res = vec4( mix( c, lit, clamp( 1.1 * relief, 0.0, 1.0 ) ) * fx.a, fx.a );
    if( edge > 0.001 )
    {
        vec3 tint = c;
        if( fx.a < 0.01 ) tint = srcRGB( uv + normalize( fieldGrad( uv, 2 ) ) * 0.015 );
        res = over( rimTube3( uv, edge, tint * 0.35, min( tint * 1.15 + 0.05, vec3( 1.0 ) ), 0.8, 0.6, 0.0, 0.5 ), res );
    }
    if( shadow > 0.001 )
    {
        float sa = field( uv - vec2( 0.02, -0.032 ) ).b * 0.55 + field( uv - vec2( 0.004, -0.006 ) ).g * 0.35;
        res = over( res, vec4( 0.0, 0.0, 0.0, min( shadow * sa, 0.9 ) ) );
    }
    return res;
}

// Composites a premultiplied hud over a straight colour with its alpha, in place.
void hudOver( inout vec3 col, inout float alpha, vec4 hud )
{
    vec4 r = hud + vec4( col * alpha, alpha ) * ( 1.0 - hud.a );
    alpha = r.a;
    col = r.a > 0.0001 ? r.rgb / r.a : vec3( 0.0 );
}

// ---------------------------------------------------------------- brand kit
uniform sampler2D brandTex;    // brand line atlas, coverage in r
uniform vec4 brandRow[16];     // (used u width, v top, v bottom, width in line heights)
uniform int brandLines;
uniform sampler2D brandLogo;   // premultiplied, mipmapped
uniform vec4 brandLogoInfo;    // (loaded, aspect, placement, opacity)
uniform vec4 brandLogoPos;     // (Logo_X, Logo_Y, Logo_Size, texture height in texels)

float brandW( int k ) { return ( k >= 0 && k < brandLines ) ? brandRow[ clamp( k, 0, 15 ) ].w : 0.0; }

// Coverage of line k at q, in line heights from the line's bottom-left corner.
float brandInk( int k, vec2 q )
{
    if( k < 0 || k >= brandLines || k > 15 ) return 0.0;
    vec4 r = brandRow[ k ];
    if( q.y < 0.0 || q.y > 1.0 || q.x < 0.0 || q.x > r.w ) return 0.0;
    return textureLod( brandTex, vec2( q.x / max( r.w, 0.0001 ) * r.x, mix( r.z, r.y, q.y ) ), 0.0 ).r;
}
float brandText( int k, vec2 P, vec2 org, float h ) { return brandInk( k, ( P - org ) / h ); }
float brandL( int k, vec2 P, vec2 org, float h ) { return brandText( k, P, org, h ); }
float brandR( int k, vec2 P, vec2 org, float h ) { return brandText( k, P, org - vec2( brandW( k ) * h, 0.0 ), h ); }
float brandC( int k, vec2 P, vec2 org, float h ) { return brandText( k, P, org - vec2( 0.5 * brandW( k ) * h, 0.0 ), h ); }
float brandLB( int k, vec2 P, vec2 org, float h, float b )
{
    float t = brandL( k, P, org, h );
    return b > 0.0 ? max( t, brandL( k, P, org - vec2( b * 0.075 * h, 0.0 ), h ) ) : t;
}
float brandRB( int k, vec2 P, vec2 org, float h, float b )
{
    float t = brandR( k, P, org, h );
    return b > 0.0 ? max( t, brandR( k, P, org + vec2( b * 0.075 * h, 0.0 ), h ) ) : t;
}

bool brandHasLogo() { return brandLogoInfo.x > 0.5; }
bool brandWithText() { return brandHasLogo() && int( brandLogoInfo.z + 0.5 ) == 1; }
float brandLogoAsp() { return max( brandLogoInfo.y, 0.05 ); }

// The logo at q (0..1 inside its box, y up) at an explicit mip level, since it is drawn inside
// per-pixel branches; premultiplied and scaled by the opacity.
vec4 brandLogoPML( vec2 q, float lod )
{
    if( !brandHasLogo() || q.x < 0.0 || q.y < 0.0 || q.x > 1.0 || q.y > 1.0 ) return vec4( 0.0 );
    return textureLod( brandLogo, vec2( q.x, 1.0 - q.y ), lod ) * brandLogoInfo.w;
}
vec4 brandLogoPM( vec2 q ) { return brandLogoPML( q, 0.0 ); }
float brandLogoLod( float h ) { return max( 0.0, log2( max( brandLogoPos.w, 1.0 ) / max( h * resolution.y, 1.0 ) ) ); }
vec4 brandLogoAt( vec2 P, vec2 org, float h )
{
    if( h <= 0.0 ) return vec4( 0.0 );
    return brandLogoPML( ( P - org ) / vec2( h * brandLogoAsp(), h ), brandLogoLod( h ) );
}
float brandLogoGap( float h ) { return brandWithText() ? h * 1.25 * brandLogoPos.z * brandLogoAsp() + h * 0.35 : 0.0; }
vec4 brandLogoBeside( vec2 P, vec2 textOrg, float h )
{
    if( !brandWithText() ) return vec4( 0.0 );
    float lh = h * 1.25 * brandLogoPos.z;
    vec2 corner = vec2( textOrg.x - brandLogoGap( h ), textOrg.y + ( h - lh ) * 0.5 ) + brandLogoPos.xy * h * 3.0;
    return brandLogoAt( P, corner, lh );
}
vec4 brandLogoAfter( vec2 P, vec2 textOrg, float h, float textW )
{
    if( !brandWithText() ) return vec4( 0.0 );
    float lh = h * 1.25 * brandLogoPos.z;
    vec2 corner = vec2( textOrg.x + textW + h * 0.35, textOrg.y + ( h - lh ) * 0.5 ) + brandLogoPos.xy * h * 3.0;
    return brandLogoAt( P, corner, lh );
}

// The logo placed at a screen corner or the centre, over c.
vec4 brandScreen( vec4 c, vec2 uv )
{
    int p = int( brandLogoInfo.z + 0.5 );
    if( !brandHasLogo() || p < 2 ) return c;
    float A = ASPECT();
    float h = 0.16 * brandLogoPos.z, w = h * brandLogoAsp();
    if( w > 0.92 * A ) { h *= 0.92 * A / w; w = 0.92 * A; }
    const float m = 0.045;
    vec2 o = vec2( ( A - w ) * 0.5, ( 1.0 - h ) * 0.5 );
    if( p == 2 ) o = vec2( m, 1.0 - m - h );
    else if( p == 3 ) o = vec2( A - m - w, 1.0 - m - h );
    else if( p == 4 ) o = vec2( m, m );
    else if( p == 5 ) o = vec2( A - m - w, m );
    o += brandLogoPos.xy * vec2( A, 1.0 );
    vec4 l = brandLogoAt( toP( uv ), o, h );
    return l + c * ( 1.0 - l.a );
}
