/*
 * Adapts the detector to a C-style call: checks the arguments, runs the chosen passes and packs
 * the faces into the caller's buffer as a count followed by fixed-size records.
 */
#include "facedetect_cnn.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <new>

#include "detector.h"
#include "platform/per_thread.h"

namespace {

int* detect_into(unsigned char* result_buffer, unsigned char* bgr, int width, int height, int step, detect::Passes passes) {
  if (!result_buffer) return nullptr;
  int32_t count = 0;
  // Written first so that an early return already leaves a valid empty result.
  std::memcpy(result_buffer, &count, sizeof count);
  // The comparison is 64-bit because width * 3 overflows an int above 715827882.
  if (!bgr || width <= 0 || height <= 0 || step <= 0 || (long long)step < (long long)width * 3) return reinterpret_cast<int*>(result_buffer);
  try {
    // Per-thread result storage, reused: no allocation per call once warmed up.
    struct Faces { std::vector<detect::Candidate> list; };
    std::vector<detect::Candidate>& faces = platform::per_thread<Faces>().list;
    detect::detect_faces(detect::Image{bgr, width, height, step}, faces, passes);
    count = (int32_t)std::min<size_t>(faces.size(), kFaceDetectMaxFaces);
    for (int32_t i = 0; i < count; ++i) {
      int16_t rec[15];
      detect::to_record(faces[i], rec);
      // Records are 32 bytes apart but only 30 are written, so face 1 fills bytes 36 to 65.
      std::memcpy(result_buffer + 4 + (size_t)i * 32, rec, sizeof rec);
    }
  } catch (const std::bad_alloc&) {
    // Running out of memory is reported as no faces, keeping the exception from the caller.
    count = 0;
  }
  std::memcpy(result_buffer, &count, sizeof count);
  return reinterpret_cast<int*>(result_buffer);
}

}  // namespace

int* facedetect_cnn(unsigned char* result_buffer, unsigned char* bgr, int width, int height, int step) {
  return detect_into(result_buffer, bgr, width, height, step, detect::Passes::library);
}

int* facedetect_cnn_vote(unsigned char* result_buffer, unsigned char* bgr, int width, int height, int step) {
  return detect_into(result_buffer, bgr, width, height, step, detect::Passes::vote);
}
