#include "picture_fit.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {

// The source pixels and weights that make one output pixel along one axis.
struct Taps {
  int first = 0;               // source index of weights[0]
  std::vector<float> weights;  // normalised, sum 1
};

// Output pixels [0, n) cover source positions [start, start + span) of a source `size` pixels long;
// pixels past the source's edges repeat the edge.
std::vector<Taps> make_taps(int n, double start, double span, int size) {
  const double step = span / n;                  // source pixels per output pixel
  const double support = std::max(1.0, step);  // tent half-width: bilinear when enlarging
  std::vector<Taps> taps(static_cast<size_t>(n));
  for (int i = 0; i < n; ++i) {
    const double centre = start + (i + 0.5) * step;
    const int lo = int(std::floor(centre - support)), hi = int(std::ceil(centre + support));
    const int first = std::clamp(lo, 0, size - 1), last = std::clamp(hi, 0, size - 1);
    Taps& t = taps[size_t(i)];
    t.first = first;
    t.weights.assign(size_t(last - first + 1), 0.0f);
    double sum = 0;
    for (int j = lo; j <= hi; ++j) {
      const double w = 1.0 - std::abs(j + 0.5 - centre) / support;
      if (w <= 0) continue;
      t.weights[size_t(std::clamp(j, 0, size - 1) - first)] += float(w);
      sum += w;
    }
    for (float& w : t.weights) w = float(w / sum);
  }
  return taps;
}

uint8_t to_byte(float v) { return uint8_t(std::clamp(int(v + 0.5f), 0, 255)); }

}  // namespace

bool parse_fit(const char* text, Fit& out) {
  if (!std::strcmp(text, "pad")) return (out = Fit::pad), true;
  if (!std::strcmp(text, "crop")) return (out = Fit::crop), true;
  if (!std::strcmp(text, "stretch")) return (out = Fit::stretch), true;
  return false;
}

FitPlacement fit_placement(int pw, int ph, int w, int h, Fit fit) {
  if (fit == Fit::stretch) return {0, 0, double(w), double(h)};
  const double sx = double(w) / pw, sy = double(h) / ph;
  const double s = fit == Fit::pad ? std::min(sx, sy) : std::max(sx, sy);
  FitPlacement p;
  p.width = pw * s;
  p.height = ph * s;
  if (fit == Fit::pad) {  // whole output pixels, so that the picture's edges are sharp
    p.width = std::clamp(std::round(p.width), 1.0, double(w));
    p.height = std::clamp(std::round(p.height), 1.0, double(h));
    p.x = std::floor((w - p.width) / 2);
    p.y = std::floor((h - p.height) / 2);
  } else {
    p.x = (w - p.width) / 2;
    p.y = (h - p.height) / 2;
  }
  return p;
}

void fit_picture(const Image& picture, int w, int h, Fit fit, Image& out) {
  const FitPlacement p = fit_placement(picture.width, picture.height, w, h, fit);
  out.width = w;
  out.height = h;
  out.rgba.assign(size_t(w) * h * 4, 0);
  // Output pixels the picture covers, and the source span they show.
  const int x0 = int(std::max(0.0, p.x)), y0 = int(std::max(0.0, p.y));
  const int cw = int(std::min(double(w), p.x + p.width)) - x0, ch = int(std::min(double(h), p.y + p.height)) - y0;
  const double sx = picture.width / p.width, sy = picture.height / p.height;  // source pixels per output pixel
  const std::vector<Taps> cols = make_taps(cw, (x0 - p.x) * sx, cw * sx, picture.width);
  const std::vector<Taps> rows = make_taps(ch, (y0 - p.y) * sy, ch * sy, picture.height);

  // Columns first, over the source rows the output rows read, then rows.
  const int row_lo = rows.front().first, row_hi = rows.back().first + int(rows.back().weights.size()) - 1;
  std::vector<float> across(size_t(row_hi - row_lo + 1) * cw * 4);
  for (int r = row_lo; r <= row_hi; ++r) {
    const uint8_t* src = picture.rgba.data() + size_t(r) * picture.width * 4;
    float* dst = across.data() + size_t(r - row_lo) * cw * 4;
    for (int x = 0; x < cw; ++x) {
      const Taps& t = cols[size_t(x)];
      float acc[4] = {0, 0, 0, 0};
      for (size_t k = 0; k < t.weights.size(); ++k)
        for (int c = 0; c < 4; ++c) acc[c] += t.weights[k] * src[(size_t(t.first) + k) * 4 + size_t(c)];
      std::copy(acc, acc + 4, dst + size_t(x) * 4);
    }
  }
  for (int y = 0; y < ch; ++y) {
    const Taps& t = rows[size_t(y)];
    uint8_t* dst = out.rgba.data() + (size_t(y0 + y) * w + size_t(x0)) * 4;
    for (int x = 0; x < cw * 4; ++x) {
      float acc = 0;
      for (size_t k = 0; k < t.weights.size(); ++k)
        acc += t.weights[k] * across[(size_t(t.first - row_lo) + k) * cw * 4 + size_t(x)];
      dst[x] = to_byte(acc);
    }
  }
}
