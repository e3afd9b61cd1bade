// The effect picture with its debris: pieces behind the picture (and their floor shadows) under it,
// pieces towards the camera over it, each lit as a small 3D object seen in perspective.
uniform sampler2D fxTex;
uniform sampler2D atlasTex;
uniform sampler2D binTex;
uniform vec2 binCell;
uniform float ptime;
uniform float mLife;
uniform float mTwinkle, mAdditive, mQuant, mFlutW;
uniform int mShape;

const vec3 keyLight = vec3( -0.4472, 0.6202, 0.6202 );
const float TAU = 6.2831853;

vec3 unpremultiply( vec4 c ) { return c.a > 0.0001 ? c.rgb / c.a : vec3( 0.0 ); }

vec2 rotate( vec2 v, float a )
{
	float c = cos( a ), s = sin( a );
	return vec2( c * v.x + s * v.y, -s * v.x + c * v.y );
}

// What a piece puts on this pixel: lit colour (not premultiplied), coverage and emissive share.
struct Look
{
	vec3 colour;
	float coverage;
	float emissive;
};

Look shade( int i, vec2 d, float sz, float life, float phase, float angle, float tilt, float z, float speed, vec2 travel,
            vec3 env, vec3 bounce, float aa )
{
	float fore = max( abs( cos( tilt ) ), mShape == 2 ? 0.38 : 0.2 );
	vec2 l = rotate( d, angle ) / sz;
	vec2 lf = vec2( l.x / fore, l.y );
	vec3 n = normalize( vec3( cos( angle ) * sin( tilt ), sin( angle ) * sin( tilt ), cos( tilt ) ) );
	float diffuse = abs( dot( n, keyLight ) );
	float backSide = cos( tilt ) < 0.0 ? 0.62 : 1.0;
	vec2 tile = vec2( float( i % 12 ), float( i / 12 ) );
	vec3 albedo = unpremultiply( textureLod( atlasTex, ( tile + clamp( lf * 0.5 + 0.5, 0.02, 0.98 ) ) / vec2( 12.0, 8.0 ), 0.0 ) );
	vec3 centre = unpremultiply( textureLod( atlasTex, ( tile + 0.5 ) / vec2( 12.0, 8.0 ), 0.0 ) );
	float r = length( lf );
	float theta = r > 0.0 ? atan( lf.y, lf.x ) : 0.0;  // atan( 0, 0 ) is undefined
	float edge = 0.0;      // thickness darkening towards the rim
	float specular = 0.0;  // weight of the highlight
	bool lit = true;
	Look o = Look( albedo, 0.0, 0.0 );
	// the piece's own direction of travel, in its local frame
	vec2 dir = rotate( travel, angle );

	if( mShape == 0 )  // irregular shard
	{
		float rad = 0.72 + 0.14 * sin( 3.0 * theta + phase ) + 0.08 * sin( 5.0 * theta + 1.7 * phase );
		o.coverage = 1.0 - smoothstep( rad - aa, rad, r );
		edge = smoothstep( rad - 0.3, rad, r );
	}
	else if( mShape == 1 )  // cut chip: a polygon of three to five sides with a bright cut edge
	{
		float sides = 3.0 + floor( 3.0 * fract( 0.37 * phase ) );
		float sector = TAU / sides;
		float dist = cos( floor( 0.5 + ( theta + phase ) / sector ) * sector - theta - phase ) * r;
		o.coverage = 1.0 - smoothstep( 0.82 - aa, 0.82, dist );
		edge = smoothstep( 0.55, 0.82, dist );
		o.colour += 0.35 * smoothstep( 0.68, 0.8, dist );
		specular = 0.8;
	}
	else if( mShape == 2 )  // leaf, shaded across, with a midrib
	{
		float halfWidth = 0.42 * pow( max( 1.0 - lf.y * lf.y, 0.0 ), 0.7 );
		o.coverage = ( 1.0 - smoothstep( halfWidth - aa, halfWidth, abs( lf.x ) ) ) * ( 1.0 - smoothstep( 1.0 - aa, 1.0, abs( lf.y ) ) );
		float across = lf.x / max( halfWidth, 0.001 );
		o.colour *= 0.8 + 0.2 * across;
		o.colour *= 1.0 - 0.35 * ( 1.0 - smoothstep( 0.0, 0.07, abs( lf.x ) ) );
		edge = smoothstep( 0.6, 1.0, abs( across ) );
	}
	else if( mShape == 3 )  // liquid drop: a small sphere stretched along its travel
	{
		float stretch = 1.0 + 8.0 * mStretch * speed;
		vec2 q = vec2( dot( l, dir ) / stretch, dot( l, vec2( -dir.y, dir.x ) ) );
		float r2 = dot( q, q );
		o.coverage = ( 1.0 - smoothstep( 1.0 - aa, 1.0, sqrt( r2 ) ) ) * mix( 0.85, 1.0, r2 );
		vec3 sn = vec3( q, sqrt( max( 1.0 - r2, 0.0 ) ) );
		float fresnel = pow( 1.0 - sn.z, 3.0 );
		float highlight = pow( max( dot( reflect( -keyLight, sn ), vec3( 0.0, 0.0, 1.0 ) ), 0.0 ), 40.0 );
		o.colour = centre * ( 0.3 + 0.55 * max( dot( sn, keyLight ), 0.0 ) ) + env * fresnel * 0.8 + vec3( 0.8 * highlight );
		lit = false;
	}
	else if( mShape == 4 )  // gas cloud: three soft lobes rolling around each other
	{
		float lobes = 0.0;
		for( int j = 0; j < 3; ++j )
		{
			float a = ptime * 1.3 + float( j ) * 2.094 + phase;
			lobes += exp( -dot( lf - 0.35 * vec2( cos( a ), sin( a ) ), lf - 0.35 * vec2( cos( a ), sin( a ) ) ) * 3.5 );
		}
		float grow = 1.0 + mExpand * ( 1.0 - life );
		o.coverage = clamp( lobes * 0.6, 0.0, 1.0 ) / ( grow * grow );
		o.colour = mix( centre, vec3( 1.0, 0.55, 0.15 ), 0.5 * mAdditive ) * ( 0.6 + 0.6 * life );
		o.emissive = mAdditive;
	}
	else if( mShape == 5 )  // light glint: a core with a cross flare
	{
		float twinkle = mix( 1.0, 0.55 + 0.45 * sin( ptime * 11.0 + phase * 3.0 ), mTwinkle );
		float core = exp( -r * r * 10.0 );
		float flare = exp( -abs( l.x ) * 14.0 ) * exp( -abs( l.y ) * 1.6 ) + exp( -abs( l.y ) * 14.0 ) * exp( -abs( l.x ) * 1.6 );
		float halo = 0.18 / ( 1.0 + 10.0 * r * r );
		o.coverage = clamp( ( core + 0.6 * flare + halo ) * twinkle, 0.0, 1.0 );
		o.colour = mix( centre, vec3( 1.0 ), 0.6 );
		o.emissive = 1.0;
	}
	else if( mShape == 6 )  // spark: a streak along the travel, cooling from white to orange-red
	{
		float len = 1.0 + 8.0 * mStretch * speed + speed * lastDt / max( sz, 0.0001 );
		vec2 q = vec2( dot( l, dir ) / len, dot( l, vec2( -dir.y, dir.x ) ) );
		o.coverage = exp( -q.y * q.y * 9.0 ) * ( 1.0 - smoothstep( 0.6, 1.0, abs( q.x ) ) );
		o.colour = mix( vec3( 1.0, 0.28, 0.06 ), vec3( 1.0, 0.97, 0.9 ), smoothstep( 0.2, 0.9, life ) );
		o.emissive = 1.0;
	}
	else if( mShape == 7 )  // grain: a small disc of the tile's centre colour
	{
		o.coverage = 1.0 - smoothstep( 0.6 - aa, 0.6, r );
		o.colour = centre;
		edge = smoothstep( 0.3, 0.6, r );
	}
	else  // digital block: a square that blinks off in some 1/15 s slots
	{
		float box = max( abs( lf.x ), abs( lf.y ) );
		bool off = h21( vec2( floor( ptime * 15.0 ), float( i ) ) ) < 0.18;
		o.coverage = off ? 0.0 : 1.0 - smoothstep( 0.7 - aa, 0.7, box );
		edge = smoothstep( 0.5, 0.7, box );
		specular = 0.8;
	}

	if( lit && o.emissive == 0.0 )
	{
		vec3 base = o.colour;
		o.colour = base * ( 0.34 + 0.8 * diffuse ) * backSide + env * base * 0.45 + bounce * base;
		o.colour *= mix( 1.0, 0.55, edge );
		o.colour += vec3( specular * pow( max( dot( reflect( -keyLight, n ), vec3( 0.0, 0.0, 1.0 ) ), 0.0 ), 40.0 ) );
	}
	o.colour *= 0.72 + 0.56 * fract( phase * 0.618034 );

	// the last half of the life melts the piece into a soft blob that fades
	float melt = 1.0 - smoothstep( 0.0, 0.5, life );
	float blob = exp( -r * r * 2.5 );
	o.coverage = mix( o.coverage, min( o.coverage, blob ) * 0.9 + blob * 0.1, melt ) * ( 1.0 - 0.85 * melt );

	o.coverage *= 1.0 - 0.35 * clamp( 0.35 * abs( z ), 0.0, 0.6 );
	if( z > 0.0 ) o.colour *= 1.0 - min( 0.18 * z, 0.45 );
	return o;
}

void main()
{
	vec2 P = vec2( uv.x * aspect, uv.y );
	vec4 effect = textureLod( fxTex, uv, 0.0 );
	vec4 bins = texelFetch( binTex, ivec2( uv / binCell ), 0 );
	if( bins == vec4( 0.0 ) )  // no piece near: the picture as it is
	{
		fragColor = vec4( clamp( effect.rgb, vec3( 0.0 ), vec3( clamp( effect.a, 0.0, 1.0 ) ) ), clamp( effect.a, 0.0, 1.0 ) );
		return;
	}
	vec4 around = ( textureLod( fxTex, uv + vec2( 0.05 / aspect, 0.0 ), 0.0 ) + textureLod( fxTex, uv - vec2( 0.05 / aspect, 0.0 ), 0.0 ) +
	                textureLod( fxTex, uv + vec2( 0.0, 0.05 ), 0.0 ) + textureLod( fxTex, uv - vec2( 0.0, 0.05 ), 0.0 ) ) * 0.25;
	vec3 env = unpremultiply( around ) * min( around.a + 0.15, 1.0 );
	vec3 floorColour = unpremultiply( textureLod( fxTex, vec2( uv.x, 0.04 ), 0.0 ) );
	float aa = 1.5 / ( textureSize( fxTex, 0 ).y );

	vec4 back = vec4( 0.0 ), front = vec4( 0.0 );
	vec3 glowBack = vec3( 0.0 ), glowFront = vec3( 0.0 );
	float shadow = 0.0;
	for( int word = 0; word < 4; ++word )
	{
		for( uint bits = uint( bins[word] ); bits != 0u; bits &= bits - 1u )
		{
			int i = word * 24 + findLSB( bits );
			PieceView v = viewPiece( i );
			float life = v.s1.x;
			if( uv.y < kShadowBottom && v.s0.y - 0.03 < kShadowHeight ) shadow = max( shadow, floorShadow( v, P ) );
			if( distance( P, v.centre ) > v.reach ) continue;
			vec4 s0 = v.s0, s1 = v.s1, s2 = v.s2, s3 = v.s3;
			float z = s3.x, persp = v.persp, speed = v.speed, sz0 = v.size;
			vec2 cp = v.centre, vP = v.velocity;

			float phase = s2.y;
			float age = ( 1.0 - life ) * mLife;
			float endBlur = 1.0 - smoothstep( 0.0, 0.5, life );
			float sz = max( sz0 * ( 1.0 + mExpand * ( 1.0 - life ) ) * ( 1.0 + 0.35 * endBlur ), 0.00001 );
			vec2 flutter = vec2( mFlutA / max( mFlutW, 0.001 ) * sin( mFlutW * age + phase ), 0.0 ) * persp;
			if( mQuant > 0.5 )
			{
				float cell = max( sz, 0.004 );
				cp = ( floor( cp / cell ) + 0.5 ) * cell;
			}
			vec2 d = P - cp - flutter;
			vec2 travel = speed > 0.00001 ? vP / speed : vec2( 1.0, 0.0 );
			float blurLen = 0.5 * speed * lastDt / sz;
			if( mShape != 3 && mShape != 6 ) d -= travel * dot( d, travel ) * ( 1.0 - 1.0 / ( 1.0 + blurLen ) );
			float angle = s1.z, tilt = s3.z;
			if( mFlutW > 0.0 )
			{
				angle += 0.7 * sin( mFlutW * age + 1.3 * phase );
				tilt += 0.9 * sin( 0.7 * mFlutW * age + phase );
			}
			float floorNear = 0.25 * exp( -8.0 * max( s0.y - 0.03, 0.0 ) );
			Look o = shade( i, d, sz, life, phase, angle, tilt, z, speed, travel, env, floorColour * floorNear, aa / sz );
			float coverage = o.coverage * smoothstep( 0.0, 0.3, life ) / ( 1.0 + 0.3 * blurLen );
			if( coverage <= 0.001 ) continue;

			vec3 own = o.colour * coverage * ( 1.0 - o.emissive );
			vec3 glow = o.colour * coverage * o.emissive;
			float alpha = coverage * ( 1.0 - o.emissive );
			if( z < -0.05 )
			{
				front = vec4( own, alpha ) + front * ( 1.0 - alpha );
				glowFront += glow;
			}
			else
			{
				back = vec4( own, alpha ) + back * ( 1.0 - alpha );
				glowBack += glow;
			}
		}
	}

	// glow adds light: carried as premultiplied colour with the alpha of its brightest channel
	vec4 under = back + vec4( glowBack, 0.0 );
	under.a = max( under.a, min( max( glowBack.r, max( glowBack.g, glowBack.b ) ), 1.0 ) );
	under = vec4( 0.0, 0.0, 0.0, shadow ) + under * ( 1.0 - shadow );
	vec4 result = effect + under * ( 1.0 - effect.a );
	result = front + result * ( 1.0 - front.a );
	result.rgb += glowFront;
	result.a = max( result.a, min( max( glowFront.r, max( glowFront.g, glowFront.b ) ), 1.0 ) );
	result.a = clamp( result.a, 0.0, 1.0 );
	fragColor = vec4( clamp( result.rgb, vec3( 0.0 ), vec3( result.a ) ), result.a );
}
