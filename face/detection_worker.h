// The detection worker of one instance: a thread at below-normal priority that takes each frame
// handed off through the exchange, runs the face detector on it behind the process-wide gate and
// publishes the faces back through the exchange.
#pragma once
#include <atomic>
#include <thread>
#include <vector>

#include "detect/facedetect_cnn.h"
#include "detection_exchange.h"

namespace face {

class DetectionGate;

// The detector's call: result buffer, BGR pixels (rows top-down), width, height, row step in bytes.
using DetectorFn = int* (*)(unsigned char* resultBuffer, unsigned char* bgr, int width, int height, int step);

class DetectionWorker {
 public:
  // The detector is facedetect_cnn; tests hand in a stand-in.
  explicit DetectionWorker(DetectionExchange& exchange, DetectorFn detector = facedetect_cnn)
      : exchange_(exchange), detector_(detector) {}
  ~DetectionWorker() { Stop(); }
  DetectionWorker(const DetectionWorker&) = delete;
  DetectionWorker& operator=(const DetectionWorker&) = delete;

  // Starts the thread (a running one is stopped first: one worker per instance). In synchronous
  // mode detections do not queue at the gate.
  void Start(bool sync);
  // Asks the thread to end and joins it. A detection already inside the detector runs to its end
  // and is published first.
  void Stop();
  bool Running() const { return thread_.joinable(); }

  // Whether implausible faces are left out, read while each frame's list is built.
  void SetStrict(bool strict) { strict_.store(strict, std::memory_order_relaxed); }

 private:
  void Loop(bool sync);
  // One handed-off frame into `faces` (the buffers are the loop's, reused from frame to frame);
  // false when a stop request came while waiting at the gate.
  bool Detect(bool sync, DetectionGate& gate, unsigned char* resultBuffer, std::vector<uint8_t>& rgba,
              std::vector<uint8_t>& bgr, std::vector<DetectedFace>& faces);

  DetectionExchange& exchange_;
  DetectorFn detector_;
  std::atomic<bool> strict_{true};
  std::thread thread_;
};

}  // namespace face
