// The process-wide limit on detections running at once, shared by every instance: the detector is
// CPU-bound, so many instances must not each take a core.
#pragma once
#include <condition_variable>
#include <mutex>

namespace face {

class DetectionGate {
 public:
  static constexpr int kMaxRunning = 2;

  // The one gate of the process.
  static DetectionGate& Shared();

  // Waits, in timed steps so a stop request is seen promptly, until fewer than kMaxRunning
  // detections run, then counts this one. `stopRequested` is checked under the gate's mutex before
  // every step (lock order: gate, then whatever it locks). False, without counting, when it said stop.
  template <class StopCheck>
  bool Enter(StopCheck stopRequested) {
    std::unique_lock lock(mutex_);
    for (;;) {
      if (stopRequested()) return false;
      if (running_ < kMaxRunning) {
        ++running_;
        return true;
      }
      freed_.wait_for(lock, kWaitStep);
    }
  }
  void Leave();
  int Running();

 private:
  static constexpr std::chrono::milliseconds kWaitStep{20};
  std::mutex mutex_;
  std::condition_variable freed_;
  int running_ = 0;
};

}  // namespace face
