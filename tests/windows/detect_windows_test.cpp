// The face detector built for Windows, whose calling convention keeps the stack only 16-byte aligned
// while the vector kernels spill 32- and 64-byte registers: on a photo it finds what the Linux
// build finds (the best face of astronaut.png: score and box as Linux gives them).
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "detect/detector.h"
#include "detect/kernels.h"
#include "stb_image.h"

namespace {

TEST(WindowsDetector, FindsTheAstronautsFaceAsOnLinux) {
  int w = 0, h = 0, channels = 0;
  std::unique_ptr<unsigned char, void (*)(void*)> rgb(
      stbi_load(GLINTMASK_SOURCE_DIR "/.cache/photos/astronaut.png", &w, &h, &channels, 3), stbi_image_free);
  ASSERT_TRUE(rgb) << "run scripts/setup.sh to fetch the test photographs";
  std::vector<uint8_t> bgr(size_t(w) * h * 3);
  for (size_t i = 0; i < size_t(w) * h; ++i) {
    bgr[i * 3] = rgb.get()[i * 3 + 2];
    bgr[i * 3 + 1] = rgb.get()[i * 3 + 1];
    bgr[i * 3 + 2] = rgb.get()[i * 3];
  }
  std::vector<detect::Candidate> faces;
  detect::detect_faces({bgr.data(), w, h, long(w) * 3}, faces);
  ASSERT_FALSE(faces.empty()) << "kernels: " << detect::best_kernels().name;
  const detect::Candidate& best = faces[0];
  SCOPED_TRACE(detect::best_kernels().name);
  EXPECT_NEAR(best.score, 0.9324f, 0.002f);
  EXPECT_NEAR(best.x0, 178.32f, 0.5f);
  EXPECT_NEAR(best.y0, 63.24f, 0.5f);
  EXPECT_NEAR(best.x1, 267.70f, 0.5f);
  EXPECT_NEAR(best.y1, 175.83f, 0.5f);
}

}  // namespace
