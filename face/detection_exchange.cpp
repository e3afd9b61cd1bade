/*
 * Passes frames to the detection worker and face lists back under one mutex, with a generation
 * counter telling the reader whether a list is new.
 */
#include "detection_exchange.h"

#include "platform/platform.h"

namespace face {

void DetectionExchange::HandOff(std::vector<uint8_t> rgba, int32_t w, int32_t h, bool cut) {
  {
    std::lock_guard lock(mutex);
    pixels = std::move(rgba);
    width = w;
    height = h;
    framePending = true;
    // At generation 7 the mark becomes 8, the number the next publication takes.
    if (cut) cutBefore = generation + 1;  // this frame's results
  }
  wake.notify_one();
}

bool DetectionExchange::FramePending() {
  std::lock_guard lock(mutex);
  return framePending;
}

bool DetectionExchange::TakeResults(uint32_t& consumed, std::vector<DetectedFace>& out, uint32_t& cut) {
  std::lock_guard lock(mutex);
  cut = cutBefore;
  if (generation == consumed) return false;
  out = results;
  consumed = generation;
  return true;
}

bool FaceSyncMode() {
  static const bool sync = platform::env("FX_FACE_SYNC").has_value();
  return sync;
}

}  // namespace face
