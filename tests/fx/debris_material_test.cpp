#include "debris_material.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <cstring>

namespace fx {
namespace {

// Rows are stored as 23 packed 32-bit fields with the shape, an integer, nineteenth.
static_assert(sizeof(DebrisMaterial) == 23 * 4);
static_assert(offsetof(DebrisMaterial, mShape) == 18 * 4);
static_assert(offsetof(DebrisMaterial, mCollide) == 22 * 4);

TEST(DebrisMaterialTest, MaterialOptionPicksTheRow) {
  struct Case {
    int option, defaultMaterial, row;
  } cases[] = {
      {2, 9, 0},    // Fragment
      {11, 0, 9},   // Digital
      {7, 9, 5},    // Gas Fire
      {1, 9, 9},    // Auto on the face effect: Digital
      {1, 0, 0},    // Auto with the framework's default
      {12, 0, 9},   // past the list
      {0, 4, 0},    // None (debris is off; the row is still valid)
      {-5, 4, 0},
  };
  for (const Case& c : cases) EXPECT_EQ(DebrisMaterialRow(c.option, c.defaultMaterial), c.row) << c.option;
}

// Each row's columns in place: the shape, and the constants that decide how a material behaves.
TEST(DebrisMaterialTest, RowsKeepTheirCharacter) {
  const int shapes[kDebrisMaterialCount] = {0, 1, 2, 3, 3, 4, 5, 6, 7, 8};
  for (int row = 0; row < kDebrisMaterialCount; ++row) {
    const DebrisMaterial& m = kDebrisMaterials[row];
    EXPECT_EQ(m.mShape, shapes[row]) << row;
    EXPECT_LT(m.mSizeMin, m.mSizeMax) << row;
    EXPECT_GT(m.mTau, 0.f) << row;
    EXPECT_GT(m.mLife, 0.f) << row;
    EXPECT_EQ(m.mCollide, row == 6 ? 0.f : 1.f) << "only Light passes through, row " << row;
    EXPECT_EQ(m.mG < 0, row == 5) << "only Gas Fire rises, row " << row;
    EXPECT_EQ(m.mDrip > 0, row == 3 || row == 4) << "Water and Viscous drip, row " << row;
    EXPECT_EQ(m.mQuant > 0, row == 9) << "Digital snaps to a grid, row " << row;
  }
}

// The table value by value, in field order (the shape, an integer, as a float here).
TEST(DebrisMaterialTest, TheTableValueByValue) {
  const float table[23][kDebrisMaterialCount] = {
      {0.03f, 4.9f, 4.9f, 4.9f, 4.9f, -0.9f, 0.f, 2.2f, 4.9f, 3.f},                 // mG
      {0.3f, 2.5f, 0.09f, 1.5f, 0.9f, 0.45f, 0.35f, 0.7f, 0.22f, 0.6f},             // mTau
      {2.f, 1.2f, 1.4f, 1.3f, 0.9f, 0.8f, 0.7f, 1.6f, 1.1f, 1.f},                   // mInherit
      {0.13f, 0.35f, 0.2f, 0.45f, 0.15f, 0.1f, 0.08f, 0.3f, 0.15f, 0.12f},          // mPop
      {3.5f, 6.f, 1.5f, 0.f, 0.f, 0.8f, 0.f, 0.f, 0.f, 0.f},                        // mSpin
      {0.f, 0.f, 0.28f, 0.f, 0.f, 0.f, 0.f, 0.f, 0.f, 0.f},                         // mFlutA
      {0.f, 0.f, 5.f, 0.f, 0.f, 0.f, 0.f, 0.f, 0.f, 0.f},                           // mFlutW
      {0.f, 0.f, 0.f, 0.12f, 0.25f, 0.f, 0.f, 0.35f, 0.05f, 0.f},                   // mStretch
      {0.f, 0.f, 0.f, 0.f, 0.f, 2.2f, 0.f, 0.f, 0.f, 0.f},                          // mExpand
      {0.f, 0.f, 0.f, 0.f, 0.f, 0.f, 1.f, 0.3f, 0.f, 0.f},                          // mTwinkle
      {0.f, 0.f, 0.f, 0.f, 0.f, 0.5f, 1.f, 1.f, 0.f, 0.f},                          // mAdditive
      {1.8f, 2.2f, 3.f, 1.4f, 1.6f, 2.f, 1.f, 0.9f, 1.6f, 1.2f},                    // mLife
      {0.012f, 0.012f, 0.016f, 0.004f, 0.008f, 0.02f, 0.006f, 0.004f, 0.003f, 0.008f},  // mSizeMin
      {0.034f, 0.03f, 0.032f, 0.012f, 0.022f, 0.045f, 0.016f, 0.01f, 0.007f, 0.02f},   // mSizeMax
      {1.f, 1.f, 1.f, 2.2f, 1.f, 1.2f, 1.6f, 2.f, 3.f, 1.2f},                       // mSpawn
      {0.f, 0.f, 0.f, 1.f, 1.f, 0.f, 0.f, 0.f, 0.f, 0.f},                           // mDrip
      {0.f, 0.f, 0.f, 0.f, 0.f, 0.f, 0.f, 0.f, 0.f, 1.f},                           // mQuant
      {0.f, 0.f, 0.f, 0.f, 0.f, 0.25f, 0.05f, 0.f, 0.02f, 0.f},                     // mTurb
      {0, 1, 2, 3, 3, 4, 5, 6, 7, 8},                                               // mShape
      {0.3f, 1.f, 0.5f, -1.f, -0.5f, 1.f, 0.f, -0.3f, 0.f, 0.5f},                   // mSizeBy
      {0.25f, 0.45f, 0.1f, 0.05f, 0.f, 0.f, 0.f, 0.5f, 0.2f, 0.3f},                 // mRest
      {0.4f, 0.3f, 0.6f, 0.25f, 0.9f, 0.05f, 0.f, 0.2f, 0.5f, 0.3f},                // mFric
      {1.f, 1.f, 1.f, 1.f, 1.f, 1.f, 0.f, 1.f, 1.f, 1.f},                           // mCollide
  };
  for (int row = 0; row < kDebrisMaterialCount; ++row) {
    float fields[23];
    std::memcpy(fields, &kDebrisMaterials[row], sizeof fields);
    for (int f = 0; f < 23; ++f) {
      const float got = f == 18 ? float(kDebrisMaterials[row].mShape) : fields[f];
      EXPECT_EQ(got, table[f][row]) << "row " << row << ", field " << f;
    }
  }
}

TEST(DebrisMaterialTest, SeedAndClock) {
  EXPECT_FLOAT_EQ(DebrisSeed(1), 1.61803f);
  EXPECT_FLOAT_EQ(DebrisSeed(9973), 1.f) << "the counter wraps at 9973";
  EXPECT_FLOAT_EQ(DebrisSeed(9974), DebrisSeed(1));
  EXPECT_FLOAT_EQ(AdvanceParticleClock(1.f, 0.5f), 1.5f);
  EXPECT_NEAR(AdvanceParticleClock(4095.99f, 1.f / 60.f), 0.00666f, 1e-3f) << "wraps at 4096 s";
}

}  // namespace
}  // namespace fx
