#include "detection_worker.h"

#include <memory>

#include "detection_gate.h"
#include "detection_results.h"
#include "platform/platform.h"

namespace face {

void DetectionWorker::Start(bool sync) {
  Stop();
  {
    std::lock_guard lock(exchange_.mutex);
    exchange_.stop = false;
  }
  thread_ = std::thread([this, sync] { Loop(sync); });
}

void DetectionWorker::Stop() {
  {
    std::lock_guard lock(exchange_.mutex);
    exchange_.stop = true;
  }
  exchange_.wake.notify_all();
  if (thread_.joinable()) thread_.join();
}

void DetectionWorker::Loop(bool sync) {
  platform::lower_thread_priority();
  auto resultBuffer = std::make_unique<unsigned char[]>(kFaceDetectBufferSize);  // zero-filled
  std::vector<uint8_t> rgba, bgr;
  std::vector<DetectedFace> faces;
  DetectionGate& gate = DetectionGate::Shared();
  for (;;) {
    {
      std::unique_lock lock(exchange_.mutex);
      exchange_.wake.wait(lock, [this] { return exchange_.framePending || exchange_.stop; });
      if (exchange_.stop) return;
    }
    // A failure here (memory for the frame's copies or inside the detector) costs this detection,
    // not the host: the frame is published with no faces and the worker waits for the next one.
    bool stopped = false;
    try {
      stopped = !Detect(sync, gate, resultBuffer.get(), rgba, bgr, faces);
    } catch (const std::exception&) {
      faces.clear();
    }
    if (stopped) return;

    std::lock_guard lock(exchange_.mutex);
    exchange_.results.swap(faces);  // no allocation while publishing
    ++exchange_.generation;
    exchange_.framePending = false;
  }
}

bool DetectionWorker::Detect(bool sync, DetectionGate& gate, unsigned char* resultBuffer, std::vector<uint8_t>& rgba,
                             std::vector<uint8_t>& bgr, std::vector<DetectedFace>& faces) {
  int w = 0, h = 0;
  {
    std::lock_guard lock(exchange_.mutex);
    rgba = exchange_.pixels;  // the frame stays pending until its faces are published
    w = exchange_.width;
    h = exchange_.height;
  }
  const bool usable = w > 0 && h > 0 && rgba.size() >= size_t(w) * size_t(h) * 4;
  if (usable) RgbaBottomUpToBgr(rgba.data(), w, h, bgr);

  const int* result = nullptr;
  if (usable) {
    if (!sync && !gate.Enter([this] {
          std::lock_guard lock(exchange_.mutex);
          return exchange_.stop;
        }))
      return false;
    struct LeaveGate {  // also when the detector throws
      DetectionGate* gate;
      ~LeaveGate() {
        if (gate) gate->Leave();
      }
    } leave{sync ? nullptr : &gate};
    result = detector_(resultBuffer, bgr.data(), w, h, w * 3);
  }
  ConvertDetections(result, w, h, strict_.load(std::memory_order_relaxed), faces);
  return true;
}

}  // namespace face
