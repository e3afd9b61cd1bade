// Turns 8-bit BGR pixels into the network's input: B, G, R as floats 0..255, NHWC, 3 floats per
// pixel, no normalisation. The tensor is at least as large as the (scaled) image; the rest of it,
// on the right and at the bottom, is zero.
#pragma once
#include <cstdint>
#include <vector>

namespace detect {

struct Image {
  const uint8_t* bgr = nullptr;
  int width = 0, height = 0;
  long step = 0;   // bytes per row
};

// Tensor pixel (x, y) covers the source square [x*scale, (x+1)*scale) x [y*scale, (y+1)*scale)
// and holds its area average (scale >= 1; at 1, a plain copy). `scratch` is reused between calls.
void fill_input(const Image& img, double scale, float* dst, int th, int tw, std::vector<float>& scratch);

// Rows [y0, y0 + n) of the same th x tw tensor into dst (n rows of tw * 3 floats); rows outside
// the tensor (y < 0 or y >= th) are zero.
void fill_input_rows(const Image& img, double scale, float* dst, int th, int tw, int y0, int n, std::vector<float>& scratch);

}  // namespace detect
