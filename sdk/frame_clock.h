// The per-instance clock that feeds the time, deltaTime and frame uniforms.
#pragma once
#include <cstdint>

namespace ffglqs {

struct FrameTick {
  float time;
  float deltaTime;
  int frame;
};

class FrameClock {
 public:
  explicit FrameClock(int64_t constructedNs) : startNs_(constructedNs) {}

  // Host clock: time = host time modulo 4096 s, deltaTime clamped to 0..0.25 s.
  // Wall clock: time = seconds since construction, deltaTime unclamped.
  FrameTick Update(bool hostClock, double hostTime, int64_t nowNs);

 private:
  int64_t startNs_;
  float prevT_ = 0.f;
  int frame_ = 0;
};

// Whether FX_DEMO_CLOCK exists in the environment, tested once per process (its value is ignored).
bool HostClockSelected();

}  // namespace ffglqs
