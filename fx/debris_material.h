// The ten debris materials: tuning constants of the piece simulation and drawing, and the piece shape.
#pragma once
#include <cstdint>

namespace fx {

// Field order is the stored order of a row.
struct DebrisMaterial {
  float mG;         // gravity (uv units / s^2); negative rises, below 0.5 a gentle random drift
  float mTau;       // drag time constant (s) of a middle-sized piece
  float mInherit;   // share of the body velocity a piece leaves with
  float mPop;       // push along the outline's normal at birth
  float mSpin;      // spin and tumble at birth
  float mFlutA;     // sideways flutter amplitude
  float mFlutW;     // flutter frequency
  float mStretch;   // stretch along the travel
  float mExpand;    // growth over the life
  float mTwinkle;   // brightness flicker of glints
  float mAdditive;  // emissive share
  float mLife;      // life time (s)
  float mSizeMin;   // size range, in frame heights
  float mSizeMax;
  float mSpawn;     // spawn chance factor
  float mDrip;      // drips off the underside of slow parts
  float mQuant;     // snaps pieces to a grid
  float mTurb;      // turbulence
  int32_t mShape;   // 0 shard, 1 chip, 2 leaf, 3 drop, 4 gas, 5 glint, 6 spark, 7 grain, 8 block
  float mSizeBy;    // how speed moves the size towards the maximum (> 0) or the minimum (< 0)
  float mRest;      // restitution of bounces
  float mFric;      // friction of contacts
  float mCollide;   // 0: passes through the body, the floor and the walls
};

inline constexpr int kDebrisMaterialCount = 10;
// "Fragment", "Solid", "Leaf Paper", "Water", "Viscous", "Gas Fire", "Light", "Sparks", "Sand Dust", "Digital".
extern const DebrisMaterial kDebrisMaterials[kDebrisMaterialCount];

// Row of the Material option (0 "None", 1 "Auto", 2 "Fragment" ... 11 "Digital"): "Auto" takes the
// effect's default row; the result is held to the table.
int DebrisMaterialRow(int materialOption, int defaultMaterial);

// Seed of the frame's random draws from the debris frame counter.
float DebrisSeed(int frameCounter);

// The particle clock advanced by one frame interval, wrapping at 4096 s.
float AdvanceParticleClock(float clock, float dt);

}  // namespace fx
