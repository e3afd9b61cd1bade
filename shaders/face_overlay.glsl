// ---------------------------------------------------------------- Glintmask face overlay
// Draws the chosen look over up to MAXF tracked faces. Geometry is in P-space (height 1, x from 0
// to the aspect ratio, y up), colours are premultiplied and every result leaves through safePM.
// The overlay stays locked to the picture: boxes, labels and cards do not sway with the body's
// inertia, so the framework leaves the effect coordinate undisplaced.

const int MAXF = 24;
uniform vec4 faceBox[MAXF];   // texture coordinates x0, y0, x1, y1 (y1 is the top edge)
uniform vec4 faceInfo[MAXF];  // alpha, id, confidence, age in seconds
uniform vec4 faceEyes[MAXF];  // eye 1 (xy), eye 2 (zw)
uniform vec4 faceNM[MAXF];    // nose (xy), mouth centre (zw)
uniform int faceCount;
uniform vec2 cardOff[MAXF];   // Face Card: P-space offset of each card
uniform sampler2D labelTex;   // label atlas, one row per face slot, coverage in r
uniform vec4 labelUV[MAXF];   // u0, v0 (top of the text), u1, v1 (bottom)
uniform float fontLabels;     // 1 when labelTex holds this frame's labels
uniform sampler2D faceTiles;  // per 16 x 16 pixel tile of this pass, a column of faceTileInfo.w texels,
                              // the last one the faces that can touch the tile, as bits
uniform vec4 faceTileInfo;    // xy: this pass's origin in window pixels; z: 1 when faceTiles is this
                              // frame's; w: texels per tile

ivec2 faceTile() { return ivec2( ( gl_FragCoord.xy - faceTileInfo.xy ) / 16.0 ); }

// The slots to visit at this pixel, as bits: the faces that can touch its tile, else every face.
// Loops take them lowest first, the slot order, while FACES_LEFT. A program built with FACE_NONE
// draws the tiles no face can touch: its loops over faces have a constant false condition and fold
// away (a software rasteriser runs a loop's body at least once, even for no pixel, while it
// exists).
uint faceBits()
{
    uint every = ( 1u << uint( clamp( faceCount, 0, MAXF ) ) ) - 1u;
    if( faceTileInfo.z < 0.5 ) return every;
    int rows = max( int( faceTileInfo.w + 0.5 ), 1 );
    ivec2 tile = faceTile();
    return uint( texelFetch( faceTiles, ivec2( tile.x, tile.y * rows + rows - 1 ), 0 ).r ) & every;
}
#ifdef FACE_NONE
#define FACES_LEFT( bits ) false
#else
#define FACES_LEFT( bits ) ( bits != 0u )
#endif

// Palettes: tint dark, tint light, accent, label text.
const int SP[16] = int[16](
    0x080606, 0xd8cccc, 0xff1a1a, 0x140000,  // Surveillance Red
    0x001405, 0x6aff8a, 0x19ff4a, 0x001405,  // Terminal Green
    0x00101a, 0x7fe8ff, 0x00d0ff, 0x00101a,  // Cyan HUD
    0x0a0a0a, 0xf0f0f0, 0xffffff, 0x0a0a0a); // Mono
vec3 sp( int p, int i ) { return hex( SP[ clamp( p, 0, 3 ) * 4 + clamp( i, 0, 3 ) ] ); }

// Hex digits 0-F as 5 x 5 bitmaps; bit 24 is the top-left pixel, rows top to bottom.
const int HEXG[16] = int[16](
    15324974, 4591758, 31504927, 31496254, 19496002, 33060926, 15235630, 32540804,
    15252014, 15252526, 15269425, 32045630, 16269839, 32032318, 33061407, 33061392);

// Coverage of glyph g at lp in its cell [0,1)^2: 6 x 7 sub-cells, the bitmap in columns 0-4 and
// rows 1-5 counted from the bottom.
float glyph( vec2 lp, int g )
{
    if( lp.x < 0.0 || lp.y < 0.0 || lp.x >= 1.0 || lp.y >= 1.0 ) return 0.0;
    int c = int( floor( 6.0 * lp.x ) ), r = int( floor( 7.0 * lp.y ) );
    if( c > 4 || r < 1 || r > 5 ) return 0.0;
    return float( ( HEXG[ clamp( g, 0, 15 ) ] >> ( 24 - ( 5 * ( 5 - r ) + c ) ) ) & 1 );
}

// "IDID CC" label cells: 0-3 the hex digits of the scrambled id (most significant first), 5 and 6
// the confidence digits (1.0 shows 99); -1 for a blank cell.
int labelDigit( int ci, float id, float conf )
{
    int v = int( id ) * 40503 + 7919; // wraps like 32-bit integers
    int cf = int( clamp( conf, 0.0, 0.99 ) * 100.0 );
    if( ci >= 0 && ci <= 3 ) return ( v >> ( 4 * ( 3 - ci ) ) ) & 15;
    if( ci == 5 ) return cf / 10;
    if( ci == 6 ) return cf % 10;
    return -1;
}

// Coverage of a line w wide centred on the border of the box with half size hs, at q = |p - centre|.
float boxLine( vec2 q, vec2 hs, float w )
{
    vec2 d = q - hs;
    return 1.0 - smoothstep( 0.0, w, abs( max( d.x, d.y ) ) );
}

// Distance from p to the segment a-b.
float segDist( vec2 p, vec2 a, vec2 b )
{
    vec2 ab = b - a, ap = p - a;
    return length( ap - ab * clamp( dot( ap, ab ) / max( dot( ab, ab ), 1e-12 ), 0.0, 1.0 ) );
}

// Where a label goes up the picture: at `above` over its box while its top (`above` + `up`) stays
// under the picture's top edge, else at `below` under the box while its bottom (`below` - `down`)
// stays over the bottom edge, else against the top edge.
float labelY( float above, float below, float up, float down )
{
    if( above + up <= 1.0 ) return above;
    if( below - down >= 0.0 ) return below;
    return 1.0 - up;
}

// One face slot in P-space.
struct FaceSlot
{
    float fa;       // alpha
    float id;
    float conf;
    float age;
    vec2 lo, hi;    // box corners
    vec2 e1, e2;    // eyes
    vec2 no, mo;    // nose, mouth centre
};

FaceSlot faceSlot( int i )
{
    FaceSlot F;
    F.fa = faceInfo[ i ].x;
    F.id = faceInfo[ i ].y;
    F.conf = faceInfo[ i ].z;
    F.age = faceInfo[ i ].w;
    F.lo = toP( faceBox[ i ].xy );
    F.hi = toP( faceBox[ i ].zw );
    F.e1 = toP( faceEyes[ i ].xy );
    F.e2 = toP( faceEyes[ i ].zw );
    F.no = toP( faceNM[ i ].xy );
    F.mo = toP( faceNM[ i ].zw );
    return F;
}

// The eye axis as a unit vector (along x when the eyes coincide) and its normal turned to point up
// the face, away from the mouth; returns the eye distance, at least 0.001.
float faceAxes( FaceSlot F, out vec2 ax, out vec2 ay )
{
    vec2 d = F.e2 - F.e1;
    float l = length( d );
    ax = l > 1e-6 ? d / l : vec2( 1.0, 0.0 );
    ay = vec2( -ax.y, ax.x );
    if( dot( ay, F.e1 - F.mo ) < 0.0 ) ay = -ay;
    return max( l, 0.001 );
}

// What every path starts from.
struct Frag
{
    vec2 uv;     // normalised 0..1 over the visible image
    vec2 P;      // P-space position
    float px;    // one output pixel
    int pal;     // palette index
    vec4 s;      // source, premultiplied
    vec3 rgb;    // source, straight
    float L;     // source luma
    float grain; // per-pixel noise, new every frame
};

// ---- default path: Surveillance and Crowd Color

// "IDID CC": four hex digits of the scrambled id, a gap, two confidence digits, on an accent plate.
vec4 hexLabel( vec4 acc, Frag f, vec2 lo, vec2 hi, float lw, float a, float id, float conf, vec3 accent, vec3 ink )
{
    float lh = max( 16.0 * f.px * Label_Size, 0.16 * ( hi.y - lo.y ) );
    float cw = 0.62 * lh;
    vec2 l0 = vec2( lo.x - 3.0 * lw, labelY( hi.y + 3.0 * lw, lo.y - 3.0 * lw - lh, lh, 0.0 ) );
    vec2 l1 = vec2( max( hi.x + 3.0 * lw, l0.x + 7.6 * cw ), l0.y + lh );
    if( all( greaterThanEqual( f.P, l0 ) ) && all( lessThan( f.P, l1 ) ) )
    {
        vec2 lp = ( f.P - l0 - vec2( 0.3 * cw, 0.08 * lh ) ) / vec2( cw, 0.84 * lh );
        int dg = labelDigit( int( floor( lp.x ) ), id, conf );
        float txt = dg >= 0 ? glyph( vec2( fract( lp.x ), lp.y ), dg ) : 0.0;
        acc = over( vec4( mix( accent, ink, txt ), 1.0 ) * a, acc );
    }
    return over( brandLogoBeside( f.P, l0, lh ) * a, acc );
}

// The slot's font-rendered label on an accent bar above the box, zooming, swaying and glitching.
vec4 fontLabel( vec4 acc, Frag f, int i, vec2 lo, vec2 hi, float lw, float a, float id, vec3 accent, vec3 ink )
{
    vec4 r = labelUV[ i ];
    float lh = max( 16.0 * f.px * Label_Size, 0.16 * ( hi.y - lo.y ) );
    float asp = ( r.z - r.x ) * 1024.0 / max( ( r.w - r.y ) * 1152.0, 1.0 );
    float tw = lh * max( asp, 0.5 );
    float ph = 1.7 * id;
    float zs = 1.0 + 0.09 * Text_Zoom * sin( 1.9 * time + ph );
    float sw = 0.07 * Text_Sway * sin( 1.3 * time + 2.1 * ph );
    // half its height at its widest zoom and turn, for keeping it inside the picture
    float reach = ( 1.0 + 0.09 * abs( Text_Zoom ) ) * ( sin( min( 0.07 * abs( Text_Sway ), 1.5707963 ) ) * 0.5 * ( tw + 0.5 * lh ) + 0.5 * lh );
    vec2 c0 = vec2( 0.5 * ( lo.x + hi.x ) + 0.18 * Text_Sway * lh * sin( 0.9 * time + ph ),
                    labelY( hi.y + 3.0 * lw + 0.62 * lh, lo.y - 3.0 * lw - 0.62 * lh, reach, reach ) );
    vec2 q = f.P - c0;
    q = vec2( cos( sw ) * q.x + sin( sw ) * q.y, -sin( sw ) * q.x + cos( sw ) * q.y ) / zs;
    float nk = floor( 14.0 * time );
    float band = floor( ( q.y / lh + 0.5 ) * 6.0 );
    if( hash21( vec2( nk, band + id ) ) < 0.35 * Text_Noise ) q.x += ( hash21( vec2( band, nk + 3.0 ) ) - 0.5 ) * lh * Text_Noise;
    vec2 tq = vec2( q.x / ( tw + 0.5 * lh ) + 0.5, q.y / lh + 0.5 );
    if( all( greaterThanEqual( tq, vec2( 0.0 ) ) ) && all( lessThanEqual( tq, vec2( 1.0 ) ) ) )
    {
        vec2 tt = vec2( q.x / tw + 0.5, q.y / lh + 0.5 );
        float txt = 0.0;
        if( tt.x >= 0.0 && tt.x <= 1.0 )
        {
            float split = hash21( vec2( nk, id ) ) >= 0.85 ? 0.004 * Text_Noise : 0.0;
            vec2 t = vec2( mix( r.x, r.z, tt.x ), mix( r.w, r.y, tt.y ) );
            txt = max( textureLod( labelTex, t, 0.0 ).r, 0.6 * textureLod( labelTex, t + vec2( split, 0.0 ), 0.0 ).r );
        }
        float flick = hash21( vec2( 1.3 * nk, id ) ) >= 0.9 ? 1.0 - 0.35 * Text_Noise : 1.0;
        acc = over( vec4( mix( accent, ink, txt ), 1.0 ) * a * flick, acc );
    }
    return over( brandLogoBeside( q, vec2( -0.5 * ( tw + 0.5 * lh ), -0.5 * lh ), lh ) * a, acc );
}

vec4 styleDefault( Frag f, bool crowd )
{
    vec3 tinted = crowd ? vec3( clamp( ( f.L - 0.5 ) * 1.25 + 0.5 + f.grain, 0.0, 1.0 ) )
                        : mix( sp( f.pal, 0 ), sp( f.pal, 1 ), clamp( 1.1 * f.L + f.grain, 0.0, 1.0 ) );
    vec3 col = mix( f.rgb, tinted, Tint );
    vec3 accent = sp( f.pal, 2 ), ink = sp( f.pal, 3 );
    float lw = max( Line_Width, 0.5 ) * f.px;
    vec4 acc = vec4( 0.0 );
    float inside = 0.0;
    for( uint bits = faceBits(); FACES_LEFT( bits ); bits &= bits - 1u )
    {
        int i = findLSB( bits );
        float a = faceInfo[ i ].x;
        if( a <= 0.001 ) continue;
        vec2 lo = toP( faceBox[ i ].xy ), hi = toP( faceBox[ i ].zw ), sz = hi - lo;
        vec2 d = min( f.P - lo, hi - f.P );
        float inBox = min( d.x, d.y ) >= 0.0 ? 1.0 : 0.0;
        inside = max( inside, inBox * a );
        float outline = min( d.x, d.y ) < lw ? inBox : 0.0;
        // L-shaped brackets 3 lw thick just outside each corner, arms 22 % of the shorter side
        vec2 e = max( lo - f.P, f.P - hi );
        vec2 cd = min( abs( f.P - lo ), abs( f.P - hi ) );
        float em = max( e.x, e.y );
        float bracket = ( em >= 0.0 && em <= 3.0 * lw && min( cd.x, cd.y ) <= 3.0 * lw
                          && max( cd.x, cd.y ) <= 0.22 * min( sz.x, sz.y ) ) ? 1.0 : 0.0;
        acc = over( vec4( accent, 1.0 ) * max( outline, bracket ) * a, acc );
        if( Labels )
            acc = fontLabels > 0.5 ? fontLabel( acc, f, i, lo, hi, lw, a, faceInfo[ i ].y, accent, ink )
                                   : hexLabel( acc, f, lo, hi, lw, a, faceInfo[ i ].y, faceInfo[ i ].z, accent, ink );
        // scan line sweeping the box bottom to top every 1.25 s, each slot with its own phase
        float sy = lo.y + sz.y * fract( 0.8 * faceInfo[ i ].w + 0.37 * float( i ) );
        float scan = inBox * ( 1.0 - smoothstep( 0.0, 2.0 * f.px, abs( f.P.y - sy ) ) ) * 0.5 * Scan * a;
        acc = over( vec4( accent, 1.0 ) * scan, acc );
    }
    vec3 popc = crowd ? mix( f.rgb, vec3( 1.0, 0.42, 0.12 ) * ( 0.25 + 1.2 * f.L ), 0.65 )
                      : mix( f.rgb, sp( f.pal, 1 ) * ( 0.25 + f.L ), 0.25 );
    col = mix( col, popc, inside * Face_Pop );
    if( fract( gl_FragCoord.y * 0.5 ) >= 0.5 ) col *= 1.0 - 0.25 * Scanlines;
    return safePM( over( acc, vec4( col * f.s.a, f.s.a ) ) );
}

// ---- Face Card: every face cut out into its own ID card; cards do not sway with the body's inertia

// Label coverage at tt (0..1 across the text, y up) of the atlas rectangle r; 0 outside the text.
float cardInk( vec4 r, vec2 tt )
{
    if( any( lessThan( tt, vec2( 0.0 ) ) ) || any( greaterThan( tt, vec2( 1.0 ) ) ) ) return 0.0;
    return textureLod( labelTex, vec2( mix( r.x, r.z, tt.x ), mix( r.w, r.y, tt.y ) ), 0.0 ).r;
}

vec4 styleFaceCard( Frag f )
{
    vec2 P = toP( fxUV0 / maxUV ); // locked to the screen wherever the effect coordinate is displaced
    vec4 res = vec4( f.rgb * f.s.a, f.s.a ) * Background;
    const vec3 cyan = vec3( 0.25, 0.85, 1.0 ), textCol = vec3( 0.62, 0.92, 1.0 );
    float px = f.px;
    float lw = max( 0.45 * Line_Width, 0.8 ) * px;
    bool odd = fract( gl_FragCoord.y * 0.5 ) >= 0.5;
    for( uint bits = faceBits(); FACES_LEFT( bits ); bits &= bits - 1u )
    {
        int i = findLSB( bits );
        float fa = faceInfo[ i ].x;
        if( fa < 0.05 ) continue;
        float id = faceInfo[ i ].y;
        vec2 lo = toP( faceBox[ i ].xy ), hi = toP( faceBox[ i ].zw );
        vec2 fsz = ( hi - lo ) / ( 1.0 + Box_Pad ), fc = 0.5 * ( lo + hi );
        vec2 ev = toP( faceEyes[ i ].zw ) - toP( faceEyes[ i ].xy );
        if( ev.x < 0.0 ) ev = -ev;
        float roll = clamp( atan( ev.y, max( ev.x, 0.0001 ) ), -0.6, 0.6 ) * Card_Tilt;
        float cw = max( fsz.x, 0.8 * fsz.y ) * 2.15 * Card_Size, ch = cw / max( Card_Aspect, 0.2 );
        vec2 off = cardOff[ i ];
        vec2 cc = fc + vec2( 0.0, 0.11 * ch ) + off; // the face a little below the middle: room for hair and header
        vec2 q = rot2( -roll ) * ( P - cc ), hs = 0.5 * vec2( cw, ch );
        float sd = max( abs( q.x ) - hs.x, abs( q.y ) - hs.y );
        if( sd > 3.0 * lw + 2.0 * px ) continue;
        float inside = 1.0 - smoothstep( -0.6 * px, 0.6 * px, sd );

        // the face seen through the card, moved with it and magnified about its centre
        vec4 ps = srcPM( toUV( fc + ( P - off - fc ) / max( Card_Zoom, 0.2 ) ) );
        vec3 prgb = ps.a > 0.0001 ? ps.rgb / ps.a : vec3( 0.0 );
        prgb = mix( prgb, clamp( prgb * vec3( 0.88, 0.97, 1.1 ) + vec3( 0.0, 0.01, 0.03 ), 0.0, 1.0 ), Tint );
        float pl = luma( prgb );
        prgb = clamp( mix( vec3( pl ), prgb, 1.0 + 0.22 * Face_Pop ) * ( 1.0 + 0.12 * Face_Pop ) - 0.06 * Face_Pop, 0.0, 1.0 );
        if( odd ) prgb *= 1.0 - 0.12 * Scanlines;
        vec4 card = vec4( prgb + 0.4 * f.grain, 1.0 ) * inside;

        vec2 tq = q + hs; // from the card's bottom-left corner
        float m = 0.028 * cw, hx = 0.0, drop = 0.0;
        if( Labels && fontLabels > 0.5 )
        {
            vec4 r = labelUV[ i ];
            float asp = ( r.z - r.x ) * 1024.0 / max( ( r.w - r.y ) * 1152.0, 1.0 );
            float lg = brandWithText() ? 1.25 * brandLogoPos.z * brandLogoAsp() + 0.35 : 0.0;
            float th = min( 0.088 * ch * Label_Size, ( cw - 2.0 * m ) / max( asp + lg, 0.5 ) );
            float tw = clamp( cw - 2.0 * m - lg * th, asp * th, 1.8 * asp * th ); // stretched across the card
            vec2 o = vec2( m + lg * th, ch - 0.45 * m - th );
            // a header above the picture's top edge comes down inside it, no lower than the card's
            // bottom margin: room is the o.y whose text top, at the card's highest corner, meets the edge
            float room = ( 1.0 - cc.y - abs( sin( roll ) ) * hs.x ) / max( cos( roll ), 0.1 ) + hs.y - th;
            drop = clamp( o.y - room, 0.0, max( o.y - 0.45 * m, 0.0 ) );
            o.y -= drop;
            float nk = floor( 12.0 * time );
            vec2 tt = ( tq - o ) / vec2( max( tw, 0.0001 ), th );
            if( hash21( vec2( nk, floor( 5.0 * tt.y ) + id ) ) < 0.25 * Text_Noise )
                tt.x += ( hash21( vec2( nk, 7.0 ) ) - 0.5 ) * 0.05 * Text_Noise;
            float ink = cardInk( r, tt ), shadow = cardInk( r, tt + vec2( -0.004, 0.06 ) );
            card = over( vec4( 0.0, 0.05, 0.15, 1.0 ) * 0.28 * shadow * inside, card );
            float flick = hash21( vec2( 1.7 * nk, id ) ) >= 0.93 ? 1.0 - 0.3 * Text_Noise : 1.0;
            card = over( vec4( textCol, 1.0 ) * ink * flick * inside, card );
            if( lg > 0.0 ) card = over( brandLogoBeside( tq, o, th ) * inside, card );
            hx = th;
        }
        if( hx > 0.0 )
        {
            // hairline rule under the header, brighter at both ends
            float ry = ch - 0.45 * m - 1.18 * hx - drop;
            float rule = ( tq.x >= 0.5 * m && tq.x <= cw - 0.5 * m ) ? 1.0 - smoothstep( 0.0, 0.9 * px, abs( tq.y - ry ) ) : 0.0;
            float bright = ( tq.x <= 0.5 * m + 0.12 * cw || tq.x >= cw - 0.5 * m - 0.12 * cw ) ? 0.9 : 0.35;
            card = over( vec4( cyan, 1.0 ) * rule * bright * inside, card );
        }
        // frame: a hairline on the border and brighter corner brackets
        float edge = 1.0 - smoothstep( 0.5 * lw, 0.5 * lw + px, abs( sd ) );
        vec2 cd = hs - abs( q );
        float cl = 0.075 * cw;
        float corner = ( min( cd.x, cd.y ) <= 2.2 * lw && max( cd.x, cd.y ) <= cl && min( cd.x, cd.y ) >= -0.6 * lw ) ? 1.0 : 0.0;
        float fr = max( 0.85 * edge, corner );
        card = over( vec4( mix( cyan, vec3( 0.75, 0.97, 1.0 ), 0.5 * corner ), 1.0 ) * fr, card );
        res = over( card * fa, res );
    }
    return safePM( res );
}

// The looks, one file each after this one.
vec4 styleEyeClone( Frag f );
vec4 styleCircuit( Frag f );
vec4 stylePanels( Frag f );
vec4 styleEyeBand( Frag f );
vec4 styleMeasure( Frag f );
vec4 styleMesh( Frag f );
vec4 styleFeatureHack( Frag f );
vec4 styleFlowerVeil( Frag f );

// Eye Clone layout table, one texel per (clone k, face slot i): clone centre in P-space, scale,
// eye selector. Clones jump to new places every 1 / Clone_Rate seconds.
vec4 fxPre( vec2 uv )
{
    float k = floor( 40.0 * uv.x ), i = floor( 24.0 * uv.y );
    vec3 h = hash32( vec2( k + 50.0 * i, 0.37 * floor( time * Clone_Rate ) ) );
    return vec4( ( 0.08 + 0.84 * h.x ) * ASPECT(), 0.08 + 0.84 * h.y, 1.2 + 1.6 * h.z, h.z );
}

void main()
{
    Frag f;
    f.uv = i_uv / maxUV;
    f.P = toP( f.uv );
    f.px = PX();
    f.pal = int( Palette + 0.5 );
    f.s = srcPM( f.uv );
    f.rgb = f.s.a > 0.0001 ? f.s.rgb / f.s.a : vec3( 0.0 );
    f.L = luma( f.rgb );
    f.grain = ( hash21( gl_FragCoord.xy + fract( 7.3 * time ) * 100.0 ) - 0.5 ) * 0.08 * Grain;
#ifdef FACE_LOOK
    // A program built for one look: the other branches fold away. Software rasterisers run both
    // sides of branches they cannot prove uniform, so the full chain costs every look all of them.
    const int style = FACE_LOOK;
#else
    int style = int( Style + 0.5 );
#endif
    // Dispatch order: 10 Face Card, 6 Measure, 7 Mesh, 4 Panels, 8 Feature Hack, 9 Flower Veil,
    // 5 Eye Band, 3 Circuit, 2 Eye Clone; a style joins the chain when its path is written and shows
    // the Surveillance look until then.
    if( style == 10 ) fragColor = styleFaceCard( f );
    else if( style == 6 ) fragColor = styleMeasure( f );
    else if( style == 7 ) fragColor = styleMesh( f );
    else if( style == 4 ) fragColor = stylePanels( f );
    else if( style == 8 ) fragColor = styleFeatureHack( f );
    else if( style == 9 ) fragColor = styleFlowerVeil( f );
    else if( style == 5 ) fragColor = styleEyeBand( f );
    else if( style == 3 ) fragColor = styleCircuit( f );
    else if( style == 2 ) fragColor = styleEyeClone( f );
    else fragColor = styleDefault( f, style == 1 );
}
