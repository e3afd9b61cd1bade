// ---- Feature Hack ("verify you are human"): the jaw blacked out, eyes and mouth cut out and pasted
// back bigger and slightly off, tagged, with corner brackets, landmark dots and stepped slices.
// Everything of the upper layer is laid beneath what it already holds, so the first face and its
// first element stay in front.

const vec3 HACK_EYE_TAG = vec3( 0.95, 0.35, 0.95 );
const vec3 HACK_MOUTH_TAG = vec3( 0.25, 0.85, 1.0 );
const vec3 HACK_BRACKET = vec3( 0.85, 1.0, 0.2 );

// Where a crop's tag sits, as the height of its bottom across the crop centred at c (half size hs,
// axes ax and ay): above the crop while the tag's top stays under the picture's top edge, else
// under the crop where it does, else above.
float hackTagY( vec2 c, vec2 ax, vec2 ay, vec2 hs, float ed )
{
    float across = max( -ax.y * hs.x, ax.y * ( 0.42 * ed - hs.x ) );
    float above = hs.y, below = -hs.y - 0.09 * ed;
    if( c.y + across + max( ay.y * above, ay.y * ( above + 0.09 * ed ) ) <= 1.0 ) return above;
    if( c.y + across + max( ay.y * below, ay.y * ( below + 0.09 * ed ) ) <= 1.0 ) return below;
    return above;
}

vec4 styleFeatureHack( Frag f )
{
    vec4 res = vec4( f.rgb * f.s.a, f.s.a ), top = vec4( 0.0 );
    float lab = Labels ? 1.0 : 0.0;
    float tk = floor( 2.0 * time ); // half-second steps
    for( uint bits = faceBits(); FACES_LEFT( bits ); bits &= bits - 1u )
    {
        int i = findLSB( bits );
        FaceSlot F = faceSlot( i );
        if( F.fa < 0.05 ) continue;
        vec2 ax, ay;
        float ed = faceAxes( F, ax, ay );
        vec2 fc = 0.5 * ( F.lo + F.hi ), bs = F.hi - F.lo;
        vec2 rq = abs( f.P - fc ) - 0.5 * bs;
        if( max( rq.x, rq.y ) > ed * ( 2.4 + 0.3 * Zoom + 0.3 * Offset ) + 4.0 * f.px ) continue;
        vec3 hh = hash32( vec2( F.id, tk ) );

        vec2 q = f.P - fc;
        if( Slices > 0.0 && hh.z < Slices && abs( dot( q, ay ) ) < 0.35 * bs.y && abs( dot( q, ax ) ) < 0.7 * bs.x )
        {
            float band = floor( dot( q, ay ) / ( 0.18 * ed ) );
            float shift = ( fract( 0.37 * band + hh.x ) - 0.5 ) * 0.7 * ed;
            vec4 sm = srcPM( toUV( f.P - ax * shift ) );
            res = vec4( sm.rgb, max( sm.a, res.a ) );
        }

        // the black jaw: rounded like a chin below jc, straight-sided above it to just over the nose
        vec2 jc = F.mo - 0.1 * ed * ay;
        vec2 jq = vec2( dot( f.P - jc, ax ) / ( 1.55 * ed ), dot( f.P - jc, ay ) / ( 1.3 * ed ) );
        float jaw = ( 1.0 - smoothstep( 0.97, 1.02, length( vec2( jq.x, min( jq.y, 0.0 ) ) ) ) )
                  * ( jq.y <= dot( F.no - jc, ay ) / ( 1.05 * ed ) + 0.05 ? 1.0 : 0.0 )
                  * ( abs( jq.x ) <= 1.0 ? 1.0 : 0.0 ) * Jaw;
        res = mix( res, vec4( 0.02, 0.02, 0.02, 1.0 ), jaw * F.fa );

        for( int k = 0; k < 3; k++ )
        {
            bool eye = k < 2;
            vec2 feature = k == 0 ? F.e1 : k == 1 ? F.e2 : F.mo;
            vec2 hs = ed * ( eye ? vec2( 0.38, 0.24 ) : vec2( 0.72, 0.42 ) ) * ( 1.0 + 0.35 * Zoom );
            vec3 hk = hash32( vec2( 3.0 * F.id + float( k ), tk ) );
            vec2 off = ( hk.xy - 0.5 ) * 0.4 * ed * Offset;
            vec2 cq = f.P - ( feature + off );
            vec2 lq = vec2( dot( cq, ax ), dot( cq, ay ) );
            vec3 tagc = eye ? HACK_EYE_TAG : HACK_MOUTH_TAG;
            if( abs( lq.x ) < hs.x && abs( lq.y ) < hs.y )
            {
                float z = 1.0 + Zoom * ( eye ? 0.7 : 0.45 );
                vec4 cs = srcPM( toUV( feature + ( ax * lq.x + ay * lq.y ) / z ) );
                top = over( top, vec4( cs.rgb, 1.0 ) * F.fa );
            }
            top = over( top, vec4( tagc, 1.0 ) * boxLine( abs( lq ), hs, 1.2 * f.px ) * 0.6 * F.fa * lab );
            vec2 tg = lq - vec2( -hs.x, hackTagY( feature + off, ax, ay, hs, ed ) ); // from the tag's bottom-left corner
            if( Labels && tg.x > 0.0 && tg.x < 0.42 * ed && tg.y > 0.0 && tg.y < 0.09 * ed )
            {
                bool text = hash21( floor( tg / ( 1.6 * f.px ) ) + 9.0 * float( k ) ) >= 0.45
                         && tg.y >= 0.02 * ed && tg.y <= 0.07 * ed && tg.x >= 0.03 * ed;
                top = over( top, vec4( text ? vec3( 0.05 ) : tagc, 1.0 ) * F.fa );
            }
        }
        if( Labels )
        {
            vec2 cd = min( abs( f.P - F.lo ), abs( f.P - F.hi ) );
            if( max( cd.x, cd.y ) <= 0.25 * ed )
                top = over( top, vec4( HACK_BRACKET, 1.0 ) * boxLine( abs( q ), 0.5 * bs, 1.5 * f.px ) * F.fa );
            // landmark dots on an arc below the nose, along jaw and cheeks; dot 6 is left out
            for( int k = 0; k < 10; k++ )
            {
                if( fract( 0.618 * float( k ) + 0.3 ) + 0.4 < 0.5 ) continue;
                float an = 3.14159 * ( 0.1 + 0.8 * float( k ) / 9.0 );
                vec2 dc = F.no + ax * cos( an ) * 1.05 * ed - ay * sin( an ) * 1.15 * ed;
                top = over( top, vec4( 1.0 ) * ( 1.0 - smoothstep( 0.6 * f.px, 1.5 * f.px, length( f.P - dc ) ) ) * F.fa );
            }
        }
    }
    return safePM( over( top, res ) );
}
