#include "debris_material.h"

#include <gtest/gtest.h>

#include <cstddef>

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

TEST(DebrisMaterialTest, SeedAndClock) {
  EXPECT_FLOAT_EQ(DebrisSeed(1), 1.61803f);
  EXPECT_FLOAT_EQ(DebrisSeed(9973), 1.f) << "the counter wraps at 9973";
  EXPECT_FLOAT_EQ(DebrisSeed(9974), DebrisSeed(1));
  EXPECT_FLOAT_EQ(AdvanceParticleClock(1.f, 0.5f), 1.5f);
  EXPECT_NEAR(AdvanceParticleClock(4095.99f, 1.f / 60.f), 0.00666f, 1e-3f) << "wraps at 4096 s";
}

}  // namespace
}  // namespace fx
