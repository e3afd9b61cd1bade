/*
 * Feeds a clock hand-made times and checks the returned ticks: the first argument selects host
 * seconds or the nanosecond counter, and steps are measured from the previous call, so call order
 * matters.
 */
#include "frame_clock.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace ffglqs {
namespace {

TEST(FrameClockTest, HostClockWrapsAt4096Seconds) {
  FrameClock clock(0);
  FrameTick a = clock.Update(true, 4095.5, 0);
  EXPECT_FLOAT_EQ(a.time, 4095.5f);
  FrameTick b = clock.Update(true, 4097.5, 0);
  // 4097.5 - 4096 = 1.5.
  EXPECT_FLOAT_EQ(b.time, 1.5f);
  EXPECT_EQ(b.deltaTime, 0.f) << "time running backwards across the wrap gives no step";
  EXPECT_EQ(b.frame, 2);
}

TEST(FrameClockTest, HostClockClampsJumpsAndKeepsNegativeTimes) {
  FrameClock clock(0);
  clock.Update(true, 1.0, 0);
  EXPECT_FLOAT_EQ(clock.Update(true, 11.0, 0).deltaTime, 0.25f);
  // Measured from 11.0, so the clamp to 0.25 cut only the reported step, not the remembered time.
  EXPECT_NEAR(clock.Update(true, 11.1, 0).deltaTime, 0.1f, 1e-5f);
  FrameTick neg = clock.Update(true, -3.0, 0);
  // Not wrapped up to 4093.
  EXPECT_FLOAT_EQ(neg.time, -3.f);
  EXPECT_EQ(neg.deltaTime, 0.f);
  EXPECT_EQ(clock.Update(true, std::numeric_limits<double>::quiet_NaN(), 0).deltaTime, 0.f);
}

TEST(FrameClockTest, WallClockCountsFromConstructionIgnoringHostTime) {
  const int64_t start = 5'000'000'000;
  FrameClock clock(start);
  FrameTick first = clock.Update(false, 1234.0, start + 16'000'000);
  EXPECT_NEAR(first.time, 0.016f, 1e-6f);
  EXPECT_EQ(first.frame, 1);
  FrameTick second = clock.Update(false, 9999.0, start + 10'000'000);  // monotonic clocks do not go back, but no clamp applies
  // 0.010 s - 0.016 s; in host mode a backward step gives 0 instead.
  EXPECT_NEAR(second.deltaTime, -0.006f, 1e-6f);
}

}  // namespace
}  // namespace ffglqs
