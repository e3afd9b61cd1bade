/*
 * Pins the frame-size and timing arithmetic with plain numbers, so it runs without a GL fixture.
 * Sizes and scales are checked at their normal values and at the limits where a floor, a pixel
 * budget or a texture limit takes over. The ring-slot and time-step checks pass all their inputs
 * as arguments, while the bar counter at the end carries its state from one call to the next, so
 * its calls must keep their order.
 */
#include "frame_math.h"

#include <gtest/gtest.h>

namespace fx {
namespace {

TEST(FrameMathTest, RenderScale) {
  EXPECT_EQ(RenderScale(0, 1920, 1080), 1.f);
  EXPECT_EQ(RenderScale(0, 3840, 2160), 1.f);
  // 8294400 / (7680 * 4320) is 0.25 and its square root 0.5: automatic scaling holds the pixel
  // count at that of 3840x2160.
  EXPECT_FLOAT_EQ(RenderScale(0, 7680, 4320), 0.5f);
  EXPECT_EQ(RenderScale(2, 1280, 720), 0.75f);
  EXPECT_EQ(RenderScale(3, 1280, 720), 0.5f);
  // Option 1 stays at full size even where automatic would halve it.
  EXPECT_EQ(RenderScale(1, 7680, 4320), 1.f);
  EXPECT_EQ(RenderScale(7, 1280, 720), 1.f) << "unknown options are automatic";
  EXPECT_EQ(RenderScale(0, 4000, 2250), 1.f) << "a scale of 0.96 is not worth a scaled pass (only below 0.92)";
  EXPECT_FLOAT_EQ(RenderScale(0, 4500, 2400), float(std::sqrt(8294400.0 / (4500.0 * 2400.0))));
  EXPECT_EQ(ScaledSize(1280, 720, 0.75f), (Size{960, 540}));
  // Half of 10 is 5, raised to the floor of 16 a side.
  EXPECT_EQ(ScaledSize(10, 10, 0.5f), (Size{16, 16}));
}

TEST(FrameMathTest, FieldHeightFollowsTheViewportAspect) {
  EXPECT_EQ(FieldHeight(1920, 1080), 270);
  EXPECT_EQ(FieldHeight(1280, 1024), 384);
  EXPECT_EQ(FieldHeight(4000, 10), 16);
  // An empty viewport gets the height of a square one.
  EXPECT_EQ(FieldHeight(0, 0), 480);
}

// Fields keep 480 x FieldHeight for every viewport up to 4:9 portrait; past that both sides
// shrink together to the texel budget, then to the largest texture, in the viewport's shape.
TEST(FrameMathTest, FieldsStayWithinTheTexelBudgetAndTheTextureLimit) {
  struct Case {
    int w, h, maxTexture;
    Size field;
  };
  const Case cases[] = {
      {1920, 1080, 16384, {480, 270}},   {1080, 1920, 16384, {480, 853}}, {480, 1080, 16384, {480, 1080}},
      {4000, 10, 16384, {480, 16}},      {1, 34, 16384, {123, 4198}},     {17, 4097, 16384, {46, 11177}},
      {108, 1920, 16384, {170, 3035}},   {1, 4097, 16384, {3, 16384}},    {17, 4097, 4096, {16, 4096}},
      {17, 4097, 11176, {45, 11176}},  // one texel over the largest texture is over it
  };
  // For 17x4097 the texel budget gives 46x11177; a limit of 11176 then scales the truncated 46 to
  // 45.996, hence 45.
  for (const Case& c : cases) {
    const Size f = FieldSize(c.w, c.h, c.maxTexture);
    EXPECT_EQ(f, c.field) << c.w << "x" << c.h;
    EXPECT_LE(double(f.w) * f.h, kFieldTexelBudget) << c.w << "x" << c.h;
    EXPECT_LE(f.h, c.maxTexture) << c.w << "x" << c.h;
  }
}

TEST(FrameMathTest, EchoSlotsAreNewestFirstAndRepeatTheOldest) {
  // count 3, next slot 1: slot 0 was written last, then 2, then 1
  EXPECT_EQ(EchoSlot(0, 3, 1), 0);
  // One step back from slot 0 wraps to slot 2.
  EXPECT_EQ(EchoSlot(1, 3, 1), 2);
  EXPECT_EQ(EchoSlot(2, 3, 1), 1);
  EXPECT_EQ(EchoSlot(3, 3, 1), 1);
  EXPECT_EQ(EchoSlot(0, 1, 0), 0);
  EXPECT_EQ(EchoSlot(3, 4, 0), 0);
}

TEST(FrameMathTest, PreSizeHoldsNear720Lines) {
  EXPECT_EQ(PreSize(1080, 1.f, {1920, 1080}, 0.5f, 1036800.0), (Size{1280, 720}));
  EXPECT_EQ(PreSize(600, 1.f, {800, 600}, 0.5f, 1036800.0), (Size{800, 600}));
  EXPECT_EQ(PreSize(720, 1.f, {1280, 720}, 0.5f, 1036800.0), (Size{1280, 720}));
  // 720 lines would be 2560x720, or 1843200 pixels; the budget shrinks that to about 1920x540.
  Size big = PreSize(2160, 1.f, {7680, 2160}, 0.5f, 1036800.0);  // wide: the pixel budget bites
  EXPECT_LE(big.w * big.h, 1036800);
  EXPECT_GT(big.w * big.h, 1000000);
}

TEST(FrameMathTest, HistoryAndStateSizesAreCapped) {
  EXPECT_EQ(CappedSize(1920, 1080, 0.5f), (Size{960, 540}));
  EXPECT_EQ(CappedSize(1920, 1080, 1.f), (Size{1920, 1080}));
  Size s = CappedSize(3840, 2160, 1.f);
  EXPECT_LE(s.w * s.h, 2073600);
  EXPECT_EQ(s, (Size{1920, 1080}));
  EXPECT_EQ(CappedSize(4, 4, 0.5f), (Size{8, 8}));
  EXPECT_EQ(CappedSize(2000, 1125, 1.f), (Size{1920, 1080})) << "2,250,000 pixels are over the cap";
}

TEST(FrameMathTest, FrameIntervalAndSmoothingRate) {
  EXPECT_FLOAT_EQ(FrameInterval(-1.0, 5.0), 1.f / 60.f);
  EXPECT_FLOAT_EQ(FrameInterval(5.0, 5.0), 1.f / 60.f);
  EXPECT_FLOAT_EQ(FrameInterval(5.0, 4.0), 1.f / 60.f);
  // Steps of 1 ms and 1 s are clamped to 1/240 and 1/15.
  EXPECT_FLOAT_EQ(FrameInterval(5.0, 5.001), 1.f / 240.f);
  EXPECT_FLOAT_EQ(FrameInterval(5.0, 6.0), 1.f / 15.f);
  EXPECT_NEAR(FrameInterval(5.0, 5.0 + 1.0 / 30.0), 1.f / 30.f, 1e-6f);
  // Edge_Smooth 0.8: 1 - 0.72^2 at 30 frames per second, 1 - 0.72 at 60
  EXPECT_NEAR(SmoothingAmin(0.8f, 1.f / 30.f), 1.f - 0.72f * 0.72f, 1e-5f);
  EXPECT_NEAR(SmoothingAmin(0.8f, 1.f / 60.f), 0.28f, 1e-5f);
}

TEST(FrameMathTest, BeatClockCountsBars) {
  BeatClock b;
  // Each call compares with the previous phase: 0.9 to 0.05 adds a bar, 0.5 to 0.2 does not.
  EXPECT_FLOAT_EQ(b.Update(0.25f), 0.25f);
  EXPECT_FLOAT_EQ(b.Update(0.9f), 0.9f);
  EXPECT_FLOAT_EQ(b.Update(0.05f), 1.05f);  // wrapped into the next bar
  EXPECT_FLOAT_EQ(b.Update(0.5f), 1.5f);
  EXPECT_FLOAT_EQ(b.Update(0.2f), 1.2f);  // a small step back is not a new bar
}

}  // namespace
}  // namespace fx
