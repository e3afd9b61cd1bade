/*
 * Holds the process's one gate, created on first use, and frees a slot when a detection ends.
 */
#include "detection_gate.h"

namespace face {

DetectionGate& DetectionGate::Shared() {
  static DetectionGate gate;
  return gate;
}

void DetectionGate::Leave() {
  {
    std::lock_guard lock(mutex_);
    --running_;
  }
  freed_.notify_all();
}

int DetectionGate::Running() {
  std::lock_guard lock(mutex_);
  return running_;
}

}  // namespace face
