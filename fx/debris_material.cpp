#include "debris_material.h"

#include <algorithm>
#include <cmath>

namespace fx {

// clang-format off
const DebrisMaterial kDebrisMaterials[kDebrisMaterialCount] = {
//  mG    mTau  mInh mPop  mSpin mFlutA mFlutW mStr  mExp mTwk mAdd mLife mSzMin mSzMax mSpawn mDrip mQuant mTurb shape mSizeBy mRest mFric mColl
  {0.03f, 0.3f, 2.0f, 0.13f, 3.5f, 0.f,   0.f,  0.f,   0.f, 0.f, 0.f,  1.8f, 0.012f, 0.034f, 1.0f, 0.f, 0.f, 0.f,   0,  0.3f, 0.25f, 0.4f,  1.f},  // Fragment
  {4.9f,  2.5f, 1.2f, 0.35f, 6.0f, 0.f,   0.f,  0.f,   0.f, 0.f, 0.f,  2.2f, 0.012f, 0.03f,  1.0f, 0.f, 0.f, 0.f,   1,  1.0f, 0.45f, 0.3f,  1.f},  // Solid
  {4.9f,  0.09f,1.4f, 0.2f,  1.5f, 0.28f, 5.f,  0.f,   0.f, 0.f, 0.f,  3.0f, 0.016f, 0.032f, 1.0f, 0.f, 0.f, 0.f,   2,  0.5f, 0.1f,  0.6f,  1.f},  // Leaf Paper
  {4.9f,  1.5f, 1.3f, 0.45f, 0.f,  0.f,   0.f,  0.12f, 0.f, 0.f, 0.f,  1.4f, 0.004f, 0.012f, 2.2f, 1.f, 0.f, 0.f,   3, -1.0f, 0.05f, 0.25f, 1.f},  // Water
  {4.9f,  0.9f, 0.9f, 0.15f, 0.f,  0.f,   0.f,  0.25f, 0.f, 0.f, 0.f,  1.6f, 0.008f, 0.022f, 1.0f, 1.f, 0.f, 0.f,   3, -0.5f, 0.f,   0.9f,  1.f},  // Viscous
  {-0.9f, 0.45f,0.8f, 0.1f,  0.8f, 0.f,   0.f,  0.f,   2.2f,0.f, 0.5f, 2.0f, 0.02f,  0.045f, 1.2f, 0.f, 0.f, 0.25f, 4,  1.0f, 0.f,   0.05f, 1.f},  // Gas Fire
  {0.f,   0.35f,0.7f, 0.08f, 0.f,  0.f,   0.f,  0.f,   0.f, 1.f, 1.f,  1.0f, 0.006f, 0.016f, 1.6f, 0.f, 0.f, 0.05f, 5,  0.f,  0.f,   0.f,   0.f},  // Light
  {2.2f,  0.7f, 1.6f, 0.3f,  0.f,  0.f,   0.f,  0.35f, 0.f, 0.3f,1.f,  0.9f, 0.004f, 0.01f,  2.0f, 0.f, 0.f, 0.f,   6, -0.3f, 0.5f,  0.2f,  1.f},  // Sparks
  {4.9f,  0.22f,1.1f, 0.15f, 0.f,  0.f,   0.f,  0.05f, 0.f, 0.f, 0.f,  1.6f, 0.003f, 0.007f, 3.0f, 0.f, 0.f, 0.02f, 7,  0.f,  0.2f,  0.5f,  1.f},  // Sand Dust
  {3.0f,  0.6f, 1.0f, 0.12f, 0.f,  0.f,   0.f,  0.f,   0.f, 0.f, 0.f,  1.2f, 0.008f, 0.02f,  1.2f, 0.f, 1.f, 0.f,   8,  0.5f, 0.3f,  0.3f,  1.f},  // Digital
};
// clang-format on

int DebrisMaterialRow(int materialOption, int defaultMaterial) {
  int row = materialOption == 1 ? defaultMaterial : materialOption - 2;
  return std::clamp(row, 0, kDebrisMaterialCount - 1);
}

float DebrisSeed(int frameCounter) { return float(frameCounter % 9973) * 0.61803f + 1.f; }

float AdvanceParticleClock(float clock, float dt) { return std::fmod(clock + dt, 4096.f); }

}  // namespace fx
