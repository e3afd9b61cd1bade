// Turns 8-bit BGR pixels into the network's input: RGB floats in [-1, 1], NHWC. Tensor pixel
// (x, y) is centred on source pixel coordinates (ox + x*scale, oy + y*scale), where integer
// coordinates are pixel centres. Source pixels outside the image count as black (-1).
#pragma once
#include <cstdint>
#include <vector>

namespace detect {

struct Image {
  const uint8_t* bgr = nullptr;
  int width = 0, height = 0;
  long step = 0;   // bytes per row
};

struct Placement {
  double ox = 0, oy = 0, scale = 1;
};

// Bilinear interpolation of the four nearest pixels, without antialiasing (MediaPipe's own
// resampling for its letterboxed input).
void sample_bilinear(const Image& img, const Placement& at, float* dst, int th, int tw);

// Area average over each tensor pixel's footprint (scale >= 1): antialiased downscaling; a plain
// copy at scale 1. `scratch` is reused between calls.
void sample_area(const Image& img, const Placement& at, float* dst, int th, int tw, std::vector<float>& scratch);

}  // namespace detect
