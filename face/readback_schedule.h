// When a detection read-back starts and how large the down-scaled frame is: pure arithmetic of the
// per-frame scheduling, kept apart from the GL work.
#pragma once
#include <cstdint>

#include "frame_math.h"

namespace face {

// Read-backs start at most once per this interval, counted from the start of the previous one.
inline constexpr int64_t kReadbackSpacingNs = 40'000'000;

// Pixel budgets of the Detection entries: 320 x 240, 640 x 360, 960 x 540, 1280 x 720, 1920 x 1080.
inline constexpr double kDetectionBudgets[5] = {76800, 230400, 518400, 921600, 2073600};

// The down-scaled frame for a host viewport: the viewport scaled to the budget of the Detection
// value (rounded, clamped to its five entries), never enlarged, at least 64 x 64, width a
// multiple of 4.
fx::Size DetectionSize(int viewportW, int viewportH, float detection);

enum class ReadbackStep {
  Idle,       // nothing this frame
  PollFence,  // a read-back is in flight and the worker is free: see whether the GPU finished it
  Start,      // start a new read-back
};

// What the render thread does this frame. With a read-back in flight it only polls (and only when
// no frame waits for the worker); a busy worker holds everything back; otherwise a read-back starts
// once the spacing has passed, or every frame in synchronous mode.
ReadbackStep NextReadbackStep(bool fenceInFlight, bool framePending, int64_t nowNs, int64_t lastStartNs, bool sync);

}  // namespace face
