/*
 * Resamples BGR bytes into a zero-padded float tensor. fill_input asks fill_input_rows for all th
 * rows; callers may also ask for a window of rows and get the same values. A scale of 1 or less
 * goes to copy_rows, which crops or pads. A larger scale sums the covered image rows into scratch,
 * then averages scratch along x for each tensor pixel.
 */
#include "sampling.h"

#include <algorithm>
#include <cmath>

namespace detect {
namespace {

void copy_rows(const Image& img, float* dst, int th, int tw, int y0, int n) {
  const int w = std::min(img.width, tw), h = std::min(img.height, th);
  for (int y = y0; y < y0 + n; ++y) {
    float* o = dst + (size_t)(y - y0) * tw * 3;
    if (y < 0 || y >= h) { std::fill(o, o + (size_t)tw * 3, 0.f); continue; }
    const uint8_t* p = img.bgr + (size_t)y * img.step;
    for (int i = 0; i < w * 3; ++i) o[i] = p[i];
    std::fill(o + (size_t)w * 3, o + (size_t)tw * 3, 0.f);
  }
}

}  // namespace

void fill_input(const Image& img, double scale, float* dst, int th, int tw, std::vector<float>& scratch) {
  fill_input_rows(img, scale, dst, th, tw, 0, th, scratch);
}

void fill_input_rows(const Image& img, double scale, float* dst, int th, int tw, int y0, int n, std::vector<float>& scratch) {
  if (scale <= 1.0) return copy_rows(img, dst, th, tw, y0, n);
  // Footprint [a, b) of tensor coordinate t along one axis, clipped to the image.
  const double s = scale, norm = 1.0 / (s * s);
  // With scale 2.5, t = 1 covers [2.5, 5): pixels 2, 3 and 4 with weights 0.5, 1 and 1. Past the
  // image both ends clip to size, so the footprint is empty.
  auto span = [&](int t, int size, int& i0, int& i1, double& a, double& b) {
    a = std::min((double)size, t * s);
    b = std::min((double)size, (t + 1) * s);
    i0 = (int)std::floor(a);
    i1 = (int)std::ceil(b);   // exclusive
  };
  scratch.resize((size_t)img.width * 3);
  float* acc = scratch.data();
  for (int y = y0; y < y0 + n; ++y) {
    int r0 = 0, r1 = 0;
    double ya = 0, yb = 0;
    if (y >= 0 && y < th) span(y, img.height, r0, r1, ya, yb);
    float* o = dst + (size_t)(y - y0) * tw * 3;
    if (r1 <= r0 || yb <= ya) { std::fill(o, o + (size_t)tw * 3, 0.f); continue; }
    // Vertical pass: weighted sum of the covered rows.
    std::fill(acc, acc + (size_t)img.width * 3, 0.f);
    for (int r = r0; r < r1; ++r) {
      const float wy = (float)(std::min(yb, r + 1.0) - std::max(ya, (double)r));
      const uint8_t* row = img.bgr + (size_t)r * img.step;
      for (int i = 0; i < img.width * 3; ++i) acc[i] += wy * row[i];
    }
    for (int x = 0; x < tw; ++x, o += 3) {
      int c0, c1;
      double a, b;
      span(x, img.width, c0, c1, a, b);
      float sum[3] = {};
      for (int c = c0; c < c1; ++c) {
        const float wx = (float)(std::min(b, c + 1.0) - std::max(a, (double)c));
        for (int k = 0; k < 3; ++k) sum[k] += wx * acc[c * 3 + k];
      }
      // Divides by the full footprint area even where it was clipped, so pixels on the right and
      // bottom edges blend with the zero padding.
      for (int k = 0; k < 3; ++k) o[k] = (float)(sum[k] * norm);
    }
  }
}

}  // namespace detect
