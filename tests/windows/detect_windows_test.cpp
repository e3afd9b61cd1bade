// The face detector built for Windows, whose calling convention keeps the stack only 16-byte aligned
// while the vector kernels spill 32- and 64-byte registers: on a photo it finds what the Linux
// build finds (the best face of astronaut.png: score and box as Linux gives them), and on a thread
// of its own, as the plug-in's detection worker runs it, it finds the same as on the main thread
// and the thread ends cleanly, its detector buffers released.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <thread>
#include <vector>

#include "detect/detector.h"
#include "detect/facedetect_cnn.h"
#include "detect/kernels.h"
#include "stb_image.h"

namespace {

struct Picture {
  int w = 0, h = 0;
  std::vector<uint8_t> bgr;
};

Picture astronaut() {
  Picture p;
  int channels = 0;
  std::unique_ptr<unsigned char, void (*)(void*)> rgb(
      stbi_load(GLINTMASK_SOURCE_DIR "/.cache/photos/astronaut.png", &p.w, &p.h, &channels, 3), stbi_image_free);
  if (!rgb) return {};
  p.bgr.resize(size_t(p.w) * p.h * 3);
  for (size_t i = 0; i < size_t(p.w) * p.h; ++i) {
    p.bgr[i * 3] = rgb.get()[i * 3 + 2];
    p.bgr[i * 3 + 1] = rgb.get()[i * 3 + 1];
    p.bgr[i * 3 + 2] = rgb.get()[i * 3];
  }
  return p;
}

// The picture scaled (nearest pixel) to the frame's height, centred on a grey frame.
Picture letterboxed(const Picture& src, int w, int h) {
  Picture out{w, h, std::vector<uint8_t>(size_t(w) * h * 3, 128)};
  const int sw = src.w * h / src.h, x0 = (w - sw) / 2;
  for (int y = 0; y < h; ++y)
    for (int x = std::max(0, -x0); x < sw && x0 + x < w; ++x)
      std::memcpy(&out.bgr[(size_t(y) * w + x0 + x) * 3], &src.bgr[(size_t(y * src.h / h) * src.w + x * src.w / sw) * 3], 3);
  return out;
}

TEST(WindowsDetector, FindsTheAstronautsFaceAsOnLinux) {
  Picture photo = astronaut();
  ASSERT_FALSE(photo.bgr.empty()) << "run scripts/setup.sh to fetch the test photographs";
  std::vector<detect::Candidate> faces;
  detect::detect_faces({photo.bgr.data(), photo.w, photo.h, long(photo.w) * 3}, faces);
  ASSERT_FALSE(faces.empty()) << "kernels: " << detect::best_kernels().name;
  const detect::Candidate& best = faces[0];
  SCOPED_TRACE(detect::best_kernels().name);
  EXPECT_NEAR(best.score, 0.9324f, 0.002f);
  EXPECT_NEAR(best.x0, 178.32f, 0.5f);
  EXPECT_NEAR(best.y0, 63.24f, 0.5f);
  EXPECT_NEAR(best.x1, 267.70f, 0.5f);
  EXPECT_NEAR(best.y1, 175.83f, 0.5f);
}

// The detection sizes that run the network row by row ("Crowd (640)" and "Full (1920)"), each on a
// thread that detects twice (the second time in the buffers of the first) and then ends.
TEST(WindowsDetector, AThreadOfItsOwnFindsWhatTheMainThreadFindsAndEndsCleanly) {
  const Picture photo = astronaut();
  ASSERT_FALSE(photo.bgr.empty()) << "run scripts/setup.sh to fetch the test photographs";
  const struct { int w, h; } sizes[] = {{640, 384}, {1920, 1080}};
  for (const auto& size : sizes) {
    SCOPED_TRACE(testing::Message() << size.w << "x" << size.h);
    Picture frame = letterboxed(photo, size.w, size.h);
    auto detect = [&frame](std::vector<unsigned char>& buffer) {
      buffer.assign(kFaceDetectBufferSize, 0);
      facedetect_cnn(buffer.data(), frame.bgr.data(), frame.w, frame.h, frame.w * 3);
    };
    std::vector<unsigned char> on_main, first, second;
    detect(on_main);
    int count = 0;
    std::memcpy(&count, on_main.data(), sizeof count);
    ASSERT_GE(count, 1);
    std::thread worker([&] {
      detect(first);
      detect(second);
    });
    worker.join();
    EXPECT_EQ(first, on_main);
    EXPECT_EQ(second, on_main);
  }
}

}  // namespace
