#include "facedetect_cnn.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <new>

#include "detector.h"

namespace {

int16_t to_short(float v) {
  if (!(v == v)) return 0;
  return (int16_t)std::lround(std::clamp(v, -32768.f, 32767.f));
}

}  // namespace

int* facedetect_cnn(unsigned char* result_buffer, unsigned char* bgr, int width, int height, int step) {
  if (!result_buffer) return nullptr;
  int32_t count = 0;
  std::memcpy(result_buffer, &count, sizeof count);
  if (!bgr || width <= 0 || height <= 0 || step <= 0 || (long long)step < (long long)width * 3) return reinterpret_cast<int*>(result_buffer);
  try {
    // Per-thread result storage, reused: no allocation per call once warmed up.
    thread_local std::vector<detect::Candidate> faces;
    thread_local std::vector<detect::Pass> passes;
    detect::plan_passes(width, height, passes);
    detect::detect_faces(detect::Image{bgr, width, height, step}, passes, faces);
    count = (int32_t)std::min<size_t>(faces.size(), kFaceDetectMaxFaces);
    for (int32_t i = 0; i < count; ++i) {
      const detect::Candidate& f = faces[i];
      int16_t rec[16] = {
          to_short(f.score * 100), to_short(f.x0), to_short(f.y0), to_short(f.x1 - f.x0), to_short(f.y1 - f.y0),
          to_short(f.kp[0]), to_short(f.kp[1]), to_short(f.kp[2]), to_short(f.kp[3]),
          to_short(f.kp[4]), to_short(f.kp[5]), to_short(f.kp[6]), to_short(f.kp[7]),
          to_short(f.kp[6]), to_short(f.kp[7]), 0};
      std::memcpy(result_buffer + 4 + (size_t)i * sizeof rec, rec, sizeof rec);
    }
  } catch (const std::bad_alloc&) {
    count = 0;
  }
  std::memcpy(result_buffer, &count, sizeof count);
  return reinterpret_cast<int*>(result_buffer);
}
