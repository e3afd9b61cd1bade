// Detection sizes and the read-back schedule, with the clock handed in.
#include <gtest/gtest.h>

#include "readback_schedule.h"

namespace {

using face::DetectionSize;
using face::NextReadbackStep;
using face::ReadbackStep;

TEST(DetectionSize, BudgetsPerEntryAndViewport) {
  struct Case {
    int w, h;
    float detection;
    fx::Size expect;
  } cases[] = {
      {1920, 1080, 0, {368, 207}},   {1920, 1080, 1, {640, 360}},   {1920, 1080, 2, {960, 540}},
      {1920, 1080, 3, {1280, 720}},  {1920, 1080, 4, {1920, 1080}}, {1280, 720, 3, {1280, 720}},
      {1280, 720, 4, {1280, 720}},   // never enlarged
      {640, 480, 1, {552, 415}},     // width down to a multiple of 4, height not
      {100, 50, 0, {100, 64}},       {100, 50, 4, {100, 64}},       {0, 0, 1, {64, 64}},
      {1920, 1080, 1.5f, {960, 540}},  // halves round away from zero
      {1920, 1080, -3, {368, 207}},  {1920, 1080, 9, {1920, 1080}},  // clamped to the list
      {66, 66, 1, {64, 66}},
  };
  for (const Case& c : cases)
    EXPECT_EQ(DetectionSize(c.w, c.h, c.detection), c.expect)
        << c.w << " x " << c.h << " at " << c.detection << " gives " << DetectionSize(c.w, c.h, c.detection).w
        << " x " << DetectionSize(c.w, c.h, c.detection).h;
}

TEST(ReadbackSchedule, SpacingBusyWorkerAndFence) {
  constexpr int64_t ms = 1'000'000, t0 = 5'000 * ms;
  struct Case {
    bool fence, pending;
    int64_t now;
    bool sync;
    ReadbackStep expect;
  } cases[] = {
      {false, false, t0 + 39 * ms, false, ReadbackStep::Idle},
      {false, false, t0 + 40 * ms - 1, false, ReadbackStep::Idle},
      {false, false, t0 + 40 * ms, false, ReadbackStep::Start},  // exactly 40 ms after the last start
      {false, false, t0 + 1, true, ReadbackStep::Start},         // synchronous: every frame
      {false, true, t0 + 10'000 * ms, false, ReadbackStep::Idle},  // the worker is busy, however long
      {false, true, t0 + 1, true, ReadbackStep::Idle},
      {true, false, t0 + 1, false, ReadbackStep::PollFence},
      {true, false, t0 + 100 * ms, false, ReadbackStep::PollFence},  // a fence in flight never starts another
      {true, true, t0 + 100 * ms, false, ReadbackStep::Idle},
  };
  for (const Case& c : cases)
    EXPECT_EQ(NextReadbackStep(c.fence, c.pending, c.now, t0, c.sync), c.expect)
        << "fence " << c.fence << " pending " << c.pending << " at +" << (c.now - t0) << " ns sync " << c.sync;
  EXPECT_EQ(NextReadbackStep(false, false, 41 * ms, 0, false), ReadbackStep::Start) << "first start after construction";
}

}  // namespace
