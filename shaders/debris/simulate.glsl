// One step of the piece simulation. Texel i is piece i; every stage computes the whole update and
// writes its own quarter of the state: 0 position and velocity, 1 life, gravity, angle, spin,
// 2 size, phase, spawned flag, life scale, 3 depth, depth velocity, tilt, tilt speed.
uniform sampler2D fxTex;
uniform sampler2D s0Tex;
uniform sampler2D s1Tex;
uniform sampler2D s2Tex;
uniform sampler2D s3Tex;
uniform sampler2D physTex;
uniform sampler2D fieldTex;
uniform sampler2D motionTex;
uniform float useMotion;
uniform float dt;
uniform float amount;
uniform float inertia;
uniform float seed;
uniform int stage;
uniform float aspect;
uniform float mG, mTau, mInherit, mPop, mSpin, mLife, mSizeMin, mSizeMax, mSpawn, mDrip, mTurb, mSizeBy;
uniform float mRest, mFric, mCollide, mFloor;

struct Piece
{
	vec2 pos, vel;
	float life, gravity, angle, spin;
	float size, phase, spawned, lifeScale;
	float z, vz, tilt, tiltSpeed;
};

// Drag towards the terminal velocity (exact over the step), gravity, body, floor and walls.
void Move( inout Piece p, float fi )
{
	float sizeMid = ( mSizeMin + mSizeMax ) * 0.5;
	float tau = mTau * clamp( p.size / max( sizeMid, 0.0001 ), 0.35, 2.8 );
	float k = exp( -dt / tau );
	vec2 terminal = vec2( 0.0, -p.gravity ) * tau;
	vec2 w = p.vel;
	vec2 turb = vec2( h21( vec2( fi, seed ) ) - 0.5, h21( vec2( seed, fi + 5.0 ) ) - 0.5 );
	p.vel = terminal + ( w - terminal ) * k + turb * mTurb * vec2( 1.0 / aspect, 1.0 ) * sqrt( dt ) * 4.0;
	p.pos += terminal * dt + ( w - terminal ) * tau * ( 1.0 - k );

	float age = ( 1.0 - p.life ) * mLife;
	if( mCollide > 0.0 && age > 0.08 && abs( p.z ) < 0.28 && textureLod( fieldTex, p.pos, 0.0 ).r > 0.5 )
	{
		vec2 n = outlineNormal( fieldTex, p.pos, aspect, 0.000001 );
		if( n != vec2( 0.0 ) )
		{
			vec2 toAspect = vec2( aspect, 1.0 );
			vec2 body = textureLod( physTex, p.pos, 0.0 ).rg * 1.6 * toAspect;
			vec2 r = p.vel * toAspect - body;
			float rn = dot( r, n );
			if( rn < 0.0 )
			{
				vec2 t = r - rn * n;
				r = -mRest * mCollide * rn * n + t * ( 1.0 - mFric * mCollide );
				p.spin += ( t.x * n.y - t.y * n.x ) * 40.0 * mFric * mCollide;
				p.tiltSpeed += abs( rn ) * 6.0 * mFric * mCollide;
				p.vel = ( body + r ) / toAspect;
			}
			float depth = max( ( textureLod( fieldTex, p.pos, 0.0 ).g - 0.5 ) * 0.03, 0.0 ) + 0.004;
			p.pos += vec2( n.x / aspect, n.y ) * depth * mCollide;
		}
	}

	if( mFloor > 0.5 && mCollide > 0.0 && p.gravity > 0.05 )
	{
		float floorY = 0.03 + p.size * 0.5;
		if( p.pos.y < floorY )
		{
			p.pos.y = floorY;
			if( p.vel.y < 0.0 )
			{
				p.vel.y = -p.vel.y * mRest;
				if( p.vel.y < 0.06 ) p.vel.y = 0.0;
				p.vel.x *= 1.0 - 0.7 * mFric;
				p.spin *= 0.4;
				p.tiltSpeed *= 0.3;
			}
			p.vel.x *= exp( -6.0 * mFric * dt );
			p.tilt += ( round( p.tilt / 3.14159 ) * 3.14159 - p.tilt ) * 0.25;  // comes to lie flat
		}
	}

	if( mCollide > 0.0 )
	{
		if( p.pos.x < 0.0 && p.vel.x < 0.0 ) { p.pos.x = 0.0; p.vel.x = -p.vel.x * mRest; }
		if( p.pos.x > 1.0 && p.vel.x > 0.0 ) { p.pos.x = 1.0; p.vel.x = -p.vel.x * mRest; }
	}

	p.vz *= k;
	p.z = clamp( p.z + p.vz * dt, -1.1, 3.0 );
	p.angle += p.spin * dt;
	p.spin *= exp( -dt / 1.5 );
	p.tilt += p.tiltSpeed * dt;
	p.tiltSpeed *= exp( -dt / 2.0 );
	p.life -= dt / ( mLife * p.lifeScale );
	if( p.pos.x < -0.2 || p.pos.x > 1.2 || p.pos.y < -0.2 || p.pos.y > 1.35 ) p.life = 0.0;
}

// A dead piece looks for a point on the moving outline and is born there.
void Spawn( inout Piece p, float fi )
{
	for( int k = 0; k < 24; ++k )
	{
		float fk = float( k );
		vec2 c = vec2( h21( vec2( 1.37 * fi + fk, 1.1 * seed ) ), h21( vec2( 2.11 * fk + fi, 1.7 * seed + 3.0 ) ) );
		float edge = 1.0 - 2.0 * abs( textureLod( fieldTex, c, 0.0 ).b - 0.5 );
		if( edge < 0.35 ) continue;
		if( useMotion > 0.5 && textureLod( motionTex, c, 0.0 ).r < 0.3 ) continue;
		if( textureLod( fxTex, c, 0.0 ).a < 0.6 ) continue;
		vec2 body = textureLod( physTex, c, 0.0 ).rg * 1.6;
		float speed = length( body * vec2( aspect, 1.0 ) );
		vec2 n = outlineNormal( fieldTex, c, aspect, 0.00001 );
		bool drip = mDrip > 0.0 && n.y < -0.55 && speed < 0.15;
		if( speed < 0.15 && !drip ) continue;
		if( drip && h21( vec2( fi + 3.0, 2.3 * seed ) ) > 0.25 ) continue;

		vec4 hh = vec4( h21( vec2( fi, seed + 7.0 ) ), h21( vec2( fi + 9.0, seed ) ), h21( vec2( seed, 3.0 * fi ) ),
		                h21( vec2( 0.7 * seed, fi + 11.0 ) ) );
		float strong = smoothstep( 0.15, 1.2, speed );
		vec2 inherited = body * mInherit * inertia;
		p.pos = c;
		p.vel = drip ? vec2( 0.0, -0.05 )
		             : inherited + n * mPop * ( 0.6 + 0.8 * hh.z ) * ( 0.5 + strong ) * vec2( 1.0 / aspect, 1.0 ) * inertia +
		                   ( hh.xy - 0.5 ) * vec2( 0.14 / aspect, 0.14 ) * ( 0.5 + strong );
		p.z = 0.0;
		p.vz = drip ? 0.0 : ( hh.w - 0.5 ) * 2.0 * ( 1.8 * mPop + 0.15 ) * ( 0.4 + strong ) * inertia;
		p.life = 1.0;
		p.gravity = mG >= 0.0 && mG < 0.5 ? 0.02 + 0.12 * hh.x : mG * ( 0.8 + 0.4 * hh.x );
		p.angle = 0.0;
		p.spin = ( hh.y - 0.5 ) * 2.0 * mSpin * ( 0.5 + strong );
		p.tilt = 0.0;
		p.tiltSpeed = ( hh.z - 0.5 ) * 2.0 * ( 1.2 * mSpin + 0.4 ) * ( 0.4 + strong );
		float sizeMid = ( mSizeMin + mSizeMax ) * 0.5;
		float size = mix( sizeMid, mSizeBy >= 0.0 ? mSizeMax : mSizeMin, strong * abs( mSizeBy ) ) * ( 0.65 + 0.7 * hh.z ) *
		             exp( ( hh.w - 0.5 ) * 1.9 );
		p.size = clamp( size, 0.4 * mSizeMin, 2.0 * mSizeMax );
		float massK = clamp( p.size / max( sizeMid, 0.0001 ), 0.4, 2.5 );
		if( !drip ) p.vel = ( p.vel - inherited ) / sqrt( massK ) + inherited * ( 0.7 + 0.6 * fract( 5.3 * hh.y ) );
		p.lifeScale = 0.6 + 0.8 * fract( 7.31 * hh.x + hh.w );
		p.phase = 97.0 * hh.x;
		p.spawned = 1.0;
		return;
	}
}

void main()
{
	int i = int( gl_FragCoord.x );
	ivec2 texel = ivec2( i, 0 );
	vec4 s0 = texelFetch( s0Tex, texel, 0 ), s1 = texelFetch( s1Tex, texel, 0 );
	vec4 s2 = texelFetch( s2Tex, texel, 0 ), s3 = texelFetch( s3Tex, texel, 0 );
	Piece p = Piece( s0.xy, s0.zw, s1.x, s1.y, s1.z, s1.w, s2.x, s2.y, 0.0, s2.w > 0.1 ? s2.w : 1.0, s3.x, s3.y, s3.z, s3.w );
	float fi = float( i );
	if( p.life > 0.0 )
		Move( p, fi );
	else if( h21( vec2( fi, seed ) ) < min( amount * 0.6 * mSpawn, 0.95 ) )
		Spawn( p, fi );

	if( stage == 0 ) fragColor = vec4( p.pos, p.vel );
	else if( stage == 1 ) fragColor = vec4( max( p.life, 0.0 ), p.gravity, p.angle, p.spin );
	else if( stage == 2 ) fragColor = vec4( p.size, p.phase, p.spawned, p.lifeScale );
	else fragColor = vec4( p.z, p.vz, p.tilt, p.tiltSpeed );
}
