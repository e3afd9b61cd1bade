// Compares two rendered pictures that should match up to small numeric differences (the same frame
// rendered by two builds): same size, a small mean difference, few pixels that differ visibly.
// Usage: image_compare A.png B.png [max mean difference per channel] [max fraction of visibly different pixels]
// Exit status 0 when they match, 1 when they do not, 2 when a file cannot be read.
#include <cstdio>
#include <cstring>
#include <cstdlib>
#include <memory>

#define STB_IMAGE_IMPLEMENTATION
#include "stb_image.h"

int main(int argc, char** argv) {
  const char* usage = "usage: image_compare A.png B.png [max mean difference] [max visible fraction]\n";
  if (argc == 2 && (!std::strcmp(argv[1], "--help") || !std::strcmp(argv[1], "-h"))) {
    std::fputs(usage, stdout);
    return 0;
  }
  if (argc < 3) {
    std::fputs(usage, stderr);
    return 2;
  }
  const double max_mean = argc > 3 ? std::atof(argv[3]) : 1.0;
  const double max_visible = argc > 4 ? std::atof(argv[4]) : 0.005;
  constexpr int kVisible = 24;  // a channel difference that a viewer would notice
  int w[2], h[2], channels;
  std::unique_ptr<unsigned char, void (*)(void*)> pixels[2] = {{nullptr, stbi_image_free}, {nullptr, stbi_image_free}};
  for (int i = 0; i < 2; ++i) {
    pixels[i].reset(stbi_load(argv[1 + i], &w[i], &h[i], &channels, 4));
    if (!pixels[i]) {
      std::fprintf(stderr, "image_compare: cannot read %s\n", argv[1 + i]);
      return 2;
    }
  }
  if (w[0] != w[1] || h[0] != h[1]) {
    std::printf("image_compare: sizes differ: %dx%d and %dx%d\n", w[0], h[0], w[1], h[1]);
    return 1;
  }
  const size_t count = size_t(w[0]) * size_t(h[0]);
  double sum = 0;
  size_t visible = 0;
  int largest = 0;
  for (size_t p = 0; p < count; ++p) {
    int pixel_largest = 0;
    for (int c = 0; c < 4; ++c) {
      const int d = std::abs(int(pixels[0].get()[p * 4 + c]) - int(pixels[1].get()[p * 4 + c]));
      sum += d;
      if (d > pixel_largest) pixel_largest = d;
    }
    if (pixel_largest > kVisible) ++visible;
    if (pixel_largest > largest) largest = pixel_largest;
  }
  const double mean = sum / double(count * 4);
  const double fraction = double(visible) / double(count);
  const bool match = mean <= max_mean && fraction <= max_visible;
  std::printf("image_compare: %dx%d, mean difference %.4f (max %.4f), %.4f%% of pixels differ by more than %d "
              "(max %.4f%%), largest %d: %s\n",
              w[0], h[0], mean, max_mean, fraction * 100, kVisible, max_visible * 100, largest,
              match ? "match" : "MISMATCH");
  return match ? 0 : 1;
}
