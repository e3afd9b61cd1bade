
// ---------------------------------------------------------------- OrvelFX main
// Wraps the effect: lag/overshoot with the body, pseudo-3D relighting, motion reveal, screen logo.
void main()
{
    vec2 uv0 = i_uv / maxUV;
    fxUV = i_uv;
    fxUV0 = i_uv;
#if FX_GENERIC_INERTIA
    if( Inertia > 0.0 )
    {
        vec2 Dm;
        if( fxInertiaPre > 0.5 ) Dm = texture( inertiaField, clamp( uv0, 0.0, 1.0 ) ).rg;
        else
        {
            // nine golden-angle taps low-pass the spring displacement
            float ax = resolution.y / max( resolution.x, 1.0 );
            vec2 sum = 2.0 * inertiaD( uv0 );
            for( int k = 1; k < 9; k++ )
            {
                float a = 2.39996 * float( k ), r = 0.04 * sqrt( float( k ) / 8.0 );
                sum += inertiaD( uv0 + vec2( cos( a ) * r * ax, sin( a ) * r ) );
            }
            Dm = sum / 10.0;
        }
        float dl = length( Dm );
        if( dl > 0.02 ) Dm *= 0.02 / dl;
        Dm *= smoothstep( 0.0015, 0.005, dl ); // no jitter at rest
        fxUV = i_uv - Dm * Inertia * maxUV;
    }
#endif
    fxMainOrvel();
#if FX_MAKE_3D
    if( Studio_3D > 0.001 ) fragColor = make3DPM( fragColor, uv0, Studio_3D * 0.9, Studio_3D * 0.6, Studio_3D * 0.7 );
#endif
#if FX_MOTION_REVEAL
    if( Motion_Mode > 0.5 && Motion > 0.001 )
    {
        float mv = smoothstep( 0.02, 0.5, texture( revealField, i_uv ).r );
        fragColor = mix( srcPM( uv0 ), fragColor, mix( 1.0, mv, Motion ) );
    }
#endif
#if FX_BRAND
    fragColor = brandScreen( fragColor, uv0 );
#endif
}
