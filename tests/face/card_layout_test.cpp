// Face Card layout: pushing overlapping cards apart and easing them per face id.
#include <gtest/gtest.h>

#include <cmath>

#include "card_layout.h"

namespace {

using face::CardLayout;
using face::CardSettings;
using face::FaceArrays;

// Faces as padded boxes in texture coordinates, alpha 1, ids 1, 2, ...
FaceArrays Faces(std::initializer_list<std::array<float, 4>> boxes) {
  FaceArrays a;
  for (const auto& b : boxes) {
    std::copy(b.begin(), b.end(), a.box + 4 * a.count);
    a.info[4 * a.count] = 1.f;
    a.ids[a.count] = a.count + 1;
    ++a.count;
  }
  return a;
}

// Runs the layout until the offsets settle.
void Settle(CardLayout& layout, const CardSettings& s, FaceArrays& a) {
  for (int i = 0; i < 80; ++i) layout.Update(true, s, a);
}

TEST(CardLayout, OverlappingCardsMoveApartSymmetrically) {
  FaceArrays a = Faces({{0.40f, 0.4f, 0.50f, 0.6f}, {0.46f, 0.4f, 0.56f, 0.6f}});
  CardLayout layout;
  Settle(layout, {}, a);
  EXPECT_LT(a.cardOff[0], -0.01f) << "the left card moves left";
  EXPECT_NEAR(a.cardOff[2], -a.cardOff[0], 1e-5f);
  EXPECT_EQ(a.cardOff[1], 0.f);
  EXPECT_EQ(a.cardOff[3], 0.f) << "never up or down";
  // Settled cards no longer overlap (6 % margin on their half-widths, given enough passes).
  const float aspect = 1.7778f, p = 1.25f;
  const float cw = std::max(0.8f * 0.2f / p, 0.1f * aspect / p) * 2.15f;
  const float gap = std::fabs((0.51f * aspect + a.cardOff[2]) - (0.45f * aspect + a.cardOff[0]));
  EXPECT_NEAR(gap, cw * 1.06f, 0.01f);
}

TEST(CardLayout, WhatIsLeftAlone) {
  struct Case {
    const char* what;
    FaceArrays faces;
    bool active;
    CardSettings settings;
  } cases[] = {
      {"cards whose vertical extents do not overlap",
       Faces({{0.40f, 0.05f, 0.50f, 0.15f}, {0.42f, 0.75f, 0.52f, 0.85f}}), true, {}},
      {"a single face", Faces({{0.40f, 0.4f, 0.50f, 0.6f}}), true, {}},
      {"another style", Faces({{0.40f, 0.4f, 0.50f, 0.6f}, {0.46f, 0.4f, 0.56f, 0.6f}}), false, {}},
      {"Card_Spacing 0.001", Faces({{0.40f, 0.4f, 0.50f, 0.6f}, {0.46f, 0.4f, 0.56f, 0.6f}}), true,
       {1.7778f, 0.25f, 1.f, 0.72f, 0.001f}},
  };
  for (auto& c : cases) {
    CardLayout layout;
    c.faces.cardOff[0] = 5.f;  // stale values are overwritten
    for (int frame = 0; frame < 5; ++frame) layout.Update(c.active, c.settings, c.faces);
    for (float off : c.faces.cardOff) EXPECT_EQ(off, 0.f) << c.what;
  }
}

TEST(CardLayout, SpacingFadedFacesAndEasing) {
  FaceArrays full = Faces({{0.40f, 0.4f, 0.50f, 0.6f}, {0.46f, 0.4f, 0.56f, 0.6f}});
  FaceArrays half = full;
  CardLayout a, b;
  Settle(a, {}, full);
  Settle(b, {1.7778f, 0.25f, 1.f, 0.72f, 0.5f}, half);
  EXPECT_NEAR(half.cardOff[0], 0.5f * full.cardOff[0], 1e-5f) << "Card_Spacing 0.5 halves the offsets";

  // Easing: 25 % of the way after one frame, past 90 % after nine.
  FaceArrays once = Faces({{0.40f, 0.4f, 0.50f, 0.6f}, {0.46f, 0.4f, 0.56f, 0.6f}});
  CardLayout fresh;
  fresh.Update(true, {}, once);
  EXPECT_NEAR(once.cardOff[0], 0.25f * full.cardOff[0], 1e-5f);
  for (int i = 1; i < 9; ++i) fresh.Update(true, {}, once);
  EXPECT_NEAR(once.cardOff[0] / full.cardOff[0], 1 - std::pow(0.75f, 9.f), 1e-4f);

  // A face at alpha 0.04 neither pushes nor is pushed: both targets are 0 and the eased offsets
  // move a quarter of the way back, the faint face's too.
  const float left = full.cardOff[0], right = full.cardOff[2];
  full.info[4] = 0.04f;
  a.Update(true, {}, full);
  EXPECT_NEAR(full.cardOff[0], 0.75f * left, 1e-6f);
  EXPECT_NEAR(full.cardOff[2], 0.75f * right, 1e-6f);
}

TEST(CardLayout, ForgetsAfter64IdsAndWithoutHeight) {
  CardLayout layout;
  for (int frame = 0; frame < 40; ++frame) {
    FaceArrays a = Faces({{0.40f, 0.4f, 0.50f, 0.6f}, {0.46f, 0.4f, 0.56f, 0.6f}});
    a.ids[0] = 1000 + 2 * frame, a.ids[1] = 1001 + 2 * frame;
    layout.Update(true, {}, a);
    EXPECT_NE(a.cardOff[0], 0.f) << "this frame's offsets are uploaded even when the map is emptied";
    // Two new ids a frame: 64 are still kept (frame 31), the 65th and 66th empty the map (frame 32).
    const size_t seen = 2 * size_t(frame + 1);
    EXPECT_EQ(layout.remembered(), seen <= 64 ? seen : seen - 66) << "frame " << frame;
  }
  EXPECT_FLOAT_EQ(face::CardAspectOf(1920, 0), 1.7778f);
  EXPECT_FLOAT_EQ(face::CardAspectOf(1920, 1080), 1920.f / 1080.f);
}

// A card's centre stands 0.11 card heights above its face's: cards of faces 0.3 apart (one card 0.215
// tall, the other 0.43) are 0.3237 apart, just clear of each other vertically (0.3225), and stay put;
// 0.004 closer they overlap and are pushed apart.
TEST(CardLayout, CardCentresStandAboveTheFaces) {
  const CardSettings s{1.f, 0.f, 1.f, 1.f, 1.f};  // square view, no Box_Pad, square cards
  for (auto [bottom, pushed] : {std::pair{0.15f, false}, {0.154f, true}}) {
    FaceArrays a = Faces({{0.45f, bottom, 0.55f, bottom + 0.1f}, {0.40f, 0.40f, 0.60f, 0.60f}});
    CardLayout layout;
    Settle(layout, s, a);
    EXPECT_EQ(a.cardOff[0] != 0.f, pushed) << "bottom " << bottom;
    EXPECT_EQ(a.cardOff[2] != 0.f, pushed) << "bottom " << bottom;
  }
}

// One card has nothing to keep apart from: no layout, nothing remembered.
TEST(CardLayout, OneCardIsNotLaidOut) {
  FaceArrays a = Faces({{0.40f, 0.4f, 0.50f, 0.6f}});
  CardLayout layout;
  layout.Update(true, {}, a);
  EXPECT_EQ(layout.remembered(), 0u);
  EXPECT_EQ(a.cardOff[0], 0.f);
}

// Cards centred on one another: the first moves left, the second right.
TEST(CardLayout, CardsOnTheSameCentreSplitFirstToTheLeft) {
  FaceArrays a = Faces({{0.45f, 0.4f, 0.55f, 0.6f}, {0.45f, 0.4f, 0.55f, 0.6f}});
  CardLayout layout;
  Settle(layout, {}, a);
  EXPECT_LT(a.cardOff[0], -0.01f);
  EXPECT_GT(a.cardOff[2], 0.01f);
}

// Three cards in a row overlapping their neighbours: the outer ones move out, the middle one the least.
TEST(CardLayout, ThreeCardsSpreadOut) {
  FaceArrays a = Faces({{0.40f, 0.4f, 0.48f, 0.6f}, {0.46f, 0.4f, 0.54f, 0.6f}, {0.52f, 0.4f, 0.60f, 0.6f}});
  CardLayout layout;
  Settle(layout, {}, a);
  EXPECT_LT(a.cardOff[0], -0.01f);
  EXPECT_GT(a.cardOff[4], 0.01f);
  EXPECT_LT(std::fabs(a.cardOff[2]), std::min(-a.cardOff[0], a.cardOff[4]));
  // Settled, neighbours are apart by their half-widths and the 6 % margin (the push runs six passes
  // a frame; one would leave the middle card overlapping).
  const float aspect = 1.7778f, halfWidth = std::max(0.8f * 0.2f / 1.25f, 0.08f * aspect / 1.25f) * 2.15f / 2;
  for (int k = 0; k < 2; ++k) {
    const float left = (a.box[4 * k] + a.box[4 * k + 2]) / 2 * aspect + a.cardOff[2 * k];
    const float right = (a.box[4 * k + 4] + a.box[4 * k + 6]) / 2 * aspect + a.cardOff[2 * k + 2];
    EXPECT_GE(right - left, 2 * halfWidth * 1.06f * 0.99f) << "cards " << k << " and " << k + 1;
  }
}

// Leaving Face Card (or the layout off for a frame) forgets the offsets: back again, the cards start
// from where their faces are and ease out once more.
TEST(CardLayout, LeavingTheStyleForgetsTheOffsets) {
  FaceArrays a = Faces({{0.40f, 0.4f, 0.50f, 0.6f}, {0.46f, 0.4f, 0.56f, 0.6f}});
  CardLayout layout;
  Settle(layout, {}, a);
  const float settled = a.cardOff[0];
  layout.Update(false, {}, a);
  EXPECT_EQ(layout.remembered(), 0u);
  EXPECT_EQ(a.cardOff[0], 0.f);
  layout.Update(true, {}, a);
  EXPECT_LT(a.cardOff[0], 0.f);
  EXPECT_GT(a.cardOff[0], settled) << "eased from 0 again, not from the settled offset";
}

}  // namespace
