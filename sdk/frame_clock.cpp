/*
 * Derives each tick from the previous one: Update numbers frames from 1 and measures the step
 * against the time it stored last.
 */
#include "frame_clock.h"

#include <cmath>

#include "platform/platform.h"

namespace ffglqs {

FrameTick FrameClock::Update(bool hostClock, double hostTime, int64_t nowNs) {
  ++frame_;
  float t, dt;
  if (hostClock) {
    t = static_cast<float>(std::fmod(hostTime, 4096.0));
    dt = t - prevT_;
    // prevT_ starts at 0, so a first host time of 100 s yields 0.25.
    if (dt > 0.25f) dt = 0.25f;
    if (!(dt > 0.f)) dt = 0.f;  // also a wrap past 4096 s and NaN
  } else {
    t = static_cast<float>(nowNs - startNs_) / 1000000.f / 1000.f;
    dt = t - prevT_;
  }
  prevT_ = t;
  return {t, dt, frame_};
}

bool HostClockSelected() {
  static const bool selected = platform::env("FX_DEMO_CLOCK").has_value();
  return selected;
}

}  // namespace ffglqs
