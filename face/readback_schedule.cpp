/*
 * Computes the detection frame size and picks the read-back step from plain values, without
 * touching GL or the clock.
 */
#include "readback_schedule.h"

#include <algorithm>
#include <cmath>

namespace face {

fx::Size DetectionSize(int viewportW, int viewportH, float detection) {
  const int w0 = std::max(1, viewportW), h0 = std::max(1, viewportH);
  const double budget = kDetectionBudgets[std::clamp(fx::RoundHalfAway(detection), 0, 4)];
  // Scaling both sides by the square root scales the area to the budget: 3840 x 2160 at entry 4
  // gives 0.5, so 1920 x 1080.
  const double s = std::sqrt(budget / (double(w0) * double(h0)));
  int w = w0, h = h0;
  if (s < 1.0) {
    w = int(w0 * s);
    h = int(h0 * s);
  }
  // Integer division rounds the width down, so 1366 becomes 1364.
  w = std::max(w, 64) / 4 * 4;
  h = std::max(h, 64);
  return {w, h};
}

ReadbackStep NextReadbackStep(bool fenceInFlight, bool framePending, int64_t nowNs, int64_t lastStartNs, bool sync) {
  if (fenceInFlight) return framePending ? ReadbackStep::Idle : ReadbackStep::PollFence;
  if (framePending) return ReadbackStep::Idle;
  if (!sync && nowNs - lastStartNs < kReadbackSpacingNs) return ReadbackStep::Idle;
  return ReadbackStep::Start;
}

}  // namespace face
