// The hand-off between an instance's render thread and its detection worker: the last read-back
// frame going one way, the last list of faces coming back. Every field is touched only under the
// mutex; the worker is woken through the condition variable, the render thread polls the generation.
#pragma once
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <vector>

#include "detected_face.h"

namespace face {

struct DetectionExchange {
  std::mutex mutex;
  std::condition_variable wake;
  std::vector<uint8_t> pixels;  // RGBA8, rows bottom-up as read from the GPU, width * 4 bytes a row
  int32_t width = 0, height = 0;
  bool framePending = false;    // set at hand-off, cleared when the worker published that frame's faces
  bool stop = false;            // the worker ends at its next check
  std::vector<DetectedFace> results;
  uint32_t generation = 0;      // incremented at each publication
  uint32_t cutBefore = 0;       // the generation of the first results after the latest cut (0: none),
                                // set when the frame after the cut is handed off

  // Render thread: replaces the frame, marks it pending and wakes the worker. `cut`: the frame
  // starts another shot than the frame handed off before.
  void HandOff(std::vector<uint8_t> rgba, int32_t w, int32_t h, bool cut = false);
  bool FramePending();
  // Render thread: copies the results when their generation differs from `consumed`, which then
  // takes the new generation. False (and `out` untouched) when nothing new was published.
  // `cut` receives cutBefore in any case.
  bool TakeResults(uint32_t& consumed, std::vector<DetectedFace>& out, uint32_t& cut);
};

// Whether FX_FACE_SYNC is present in the environment (any value, even empty), read once per
// process: the render thread then waits for each frame's detection, and detections skip the gate.
bool FaceSyncMode();

}  // namespace face
