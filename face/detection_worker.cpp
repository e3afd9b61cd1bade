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
    int w = 0, h = 0;
    {
      std::unique_lock lock(exchange_.mutex);
      exchange_.wake.wait(lock, [this] { return exchange_.framePending || exchange_.stop; });
      if (exchange_.stop) return;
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
        return;
      result = detector_(resultBuffer.get(), bgr.data(), w, h, w * 3);
      if (!sync) gate.Leave();
    }
    ConvertDetections(result, w, h, strict_.load(std::memory_order_relaxed), faces);

    std::lock_guard lock(exchange_.mutex);
    exchange_.results = faces;
    ++exchange_.generation;
    exchange_.framePending = false;
  }
}

}  // namespace face
