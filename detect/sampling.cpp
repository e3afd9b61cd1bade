#include "sampling.h"

#include <algorithm>
#include <cmath>

namespace detect {
namespace {

constexpr float kToUnit = 2.f / 255.f;

}  // namespace

void sample_bilinear(const Image& img, const Placement& at, float* dst, int th, int tw) {
  auto px = [&](int x, int y, int c) -> float {
    if (x < 0 || y < 0 || x >= img.width || y >= img.height) return 0.f;
    return img.bgr[(size_t)y * img.step + (size_t)x * 3 + c];
  };
  for (int y = 0; y < th; ++y) {
    double sy = at.oy + y * at.scale;
    int y0 = (int)std::floor(sy);
    float fy = (float)(sy - y0);
    const bool rows_inside = y0 >= 0 && y0 + 1 < img.height;
    const uint8_t* r0 = rows_inside ? img.bgr + (size_t)y0 * img.step : nullptr;
    const uint8_t* r1 = rows_inside ? r0 + img.step : nullptr;
    for (int x = 0; x < tw; ++x) {
      double sx = at.ox + x * at.scale;
      int x0 = (int)std::floor(sx);
      float fx = (float)(sx - x0);
      float* o = dst + ((size_t)y * tw + x) * 3;
      if (rows_inside && x0 >= 0 && x0 + 1 < img.width) {   // all four pixels inside: no checks
        const uint8_t *a = r0 + (size_t)x0 * 3, *b = r1 + (size_t)x0 * 3;
        for (int c = 0; c < 3; ++c) {
          float top = a[2 - c] * (1 - fx) + a[5 - c] * fx;
          float bot = b[2 - c] * (1 - fx) + b[5 - c] * fx;
          o[c] = (top * (1 - fy) + bot * fy) * kToUnit - 1.f;
        }
        continue;
      }
      for (int c = 0; c < 3; ++c) {
        float top = px(x0, y0, 2 - c) * (1 - fx) + px(x0 + 1, y0, 2 - c) * fx;
        float bot = px(x0, y0 + 1, 2 - c) * (1 - fx) + px(x0 + 1, y0 + 1, 2 - c) * fx;
        o[c] = (top * (1 - fy) + bot * fy) * kToUnit - 1.f;
      }
    }
  }
}

void sample_area(const Image& img, const Placement& at, float* dst, int th, int tw, std::vector<float>& scratch) {
  if (at.scale == 1.0 && at.ox == std::floor(at.ox) && at.oy == std::floor(at.oy)) {
    const long x0 = (long)at.ox, y0 = (long)at.oy;
    float unit[256];   // byte -> [-1, 1]
    for (int v = 0; v < 256; ++v) unit[v] = v * kToUnit - 1.f;
    // Tensor columns [xa, xb) lie inside the image.
    const int xa = (int)std::clamp(-x0, 0L, (long)tw), xb = (int)std::clamp((long)img.width - x0, (long)xa, (long)tw);
    for (int y = 0; y < th; ++y) {
      long sy = y0 + y;
      float* o = dst + (size_t)y * tw * 3;
      if (sy < 0 || sy >= img.height) { std::fill(o, o + (size_t)tw * 3, -1.f); continue; }
      std::fill(o, o + (size_t)xa * 3, -1.f);
      const uint8_t* p = img.bgr + (size_t)sy * img.step + (x0 + xa) * 3;
      for (int x = xa; x < xb; ++x, p += 3) {
        float* q = o + (size_t)x * 3;
        q[0] = unit[p[2]];
        q[1] = unit[p[1]];
        q[2] = unit[p[0]];
      }
      std::fill(o + (size_t)xb * 3, o + (size_t)tw * 3, -1.f);
    }
    return;
  }
  // Footprint of tensor coordinate t along one axis: the source interval [a, b) in pixel-edge
  // units, clipped to the image; the clipped-away part is black.
  const double s = std::max(1.0, at.scale), norm = 1.0 / (s * s);
  auto span = [&](double o, int t, int n, int& i0, int& i1, double& a, double& b) {
    double c = o + t * at.scale + 0.5;
    a = std::max(0.0, c - s / 2);
    b = std::min((double)n, c + s / 2);
    i0 = (int)std::floor(a);
    i1 = (int)std::ceil(b);   // exclusive
  };
  scratch.resize((size_t)img.width * 3);
  float* acc = scratch.data();
  for (int y = 0; y < th; ++y) {
    int r0, r1;
    double ya, yb;
    span(at.oy, y, img.height, r0, r1, ya, yb);
    float* o = dst + (size_t)y * tw * 3;
    if (r1 <= r0 || yb <= ya) { std::fill(o, o + (size_t)tw * 3, -1.f); continue; }
    // Vertical pass: weighted sum of the covered rows (only the columns that will be read).
    int cx0, cx1, dummy;
    double xa, xb;
    span(at.ox, 0, img.width, cx0, dummy, xa, xb);
    span(at.ox, tw - 1, img.width, dummy, cx1, xa, xb);
    cx0 = std::clamp(cx0, 0, img.width);
    cx1 = std::clamp(cx1, cx0, img.width);
    std::fill(acc + (size_t)cx0 * 3, acc + (size_t)cx1 * 3, 0.f);
    for (int r = r0; r < r1; ++r) {
      float wy = (float)(std::min(yb, r + 1.0) - std::max(ya, (double)r));
      const uint8_t* row = img.bgr + (size_t)r * img.step;
      for (int i = cx0 * 3; i < cx1 * 3; ++i) acc[i] += wy * row[i];
    }
    for (int x = 0; x < tw; ++x, o += 3) {
      int c0, c1;
      double a, b;
      span(at.ox, x, img.width, c0, c1, a, b);
      float sb = 0, sg = 0, sr = 0;
      for (int c = c0; c < c1; ++c) {
        float wx = (float)(std::min(b, c + 1.0) - std::max(a, (double)c));
        sb += wx * acc[c * 3];
        sg += wx * acc[c * 3 + 1];
        sr += wx * acc[c * 3 + 2];
      }
      o[0] = (float)(sr * norm) * kToUnit - 1.f;
      o[1] = (float)(sg * norm) * kToUnit - 1.f;
      o[2] = (float)(sb * norm) * kToUnit - 1.f;
    }
  }
}

}  // namespace detect
