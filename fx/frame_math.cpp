/*
 * Turns viewport, scale and budget numbers into target sizes and time steps, keeping no state
 * between calls. Where a size exceeds its pixel budget, both sides shrink by the square root of
 * the excess, which keeps the shape, and are rounded down.
 */
#include "frame_math.h"

#include <algorithm>

namespace fx {

int FieldHeight(int viewportW, int viewportH) {
  return std::max(16, RoundHalfAway(480.0 * std::max(1, viewportH) / std::max(1, viewportW)));
}

Size FieldSize(int viewportW, int viewportH, int maxTexture) {
  Size s{480, FieldHeight(viewportW, viewportH)};
  if (double(s.w) * s.h > kFieldTexelBudget) {
    const double k = std::sqrt(kFieldTexelBudget / (double(s.w) * s.h));
    // For 17 x 4097 the height is 115,680 and k about 0.0966, which gives 46 x 11177; a texture
    // limit of 8192 then makes it 33 x 8192.
    s = {std::max(1, int(s.w * k)), std::max(16, int(s.h * k))};  // rounded down: within the budget
  }
  if (maxTexture > 0 && s.h > maxTexture) s = {std::max(1, int(double(s.w) * maxTexture / s.h)), maxTexture};
  return s;
}

float RenderScale(int option, int w, int h) {
  switch (option) {
    case 1: return 1.f;
    case 2: return 0.75f;
    case 3: return 0.5f;
    default: {
      double p = double(w) * double(h);
      if (p > 1) {
        double s = std::sqrt(8294400.0 / p);
        // Small savings are not taken: 4096 x 2160 gives 0.968 and stays at full size, 7680 x 4320
        // gives 0.5.
        if (s < 0.92) return static_cast<float>(s);
      }
      return 1.f;
    }
  }
}

Size ScaledSize(int w, int h, float scale) {
  return {std::max(16, RoundHalfAway(w * double(scale))), std::max(16, RoundHalfAway(h * double(scale)))};
}

Size CappedSize(int w, int h, float scale) {
  Size s{std::max(8, RoundHalfAway(w * double(scale))), std::max(8, RoundHalfAway(h * double(scale)))};
  double pixels = double(s.w) * s.h;
  if (pixels > 2073600.0) {
    double k = 1.0 / std::sqrt(pixels / 2073600.0);
    s = {std::max(8, int(s.w * k)), std::max(8, int(s.h * k))};
  }
  return s;
}

Size PreSize(int viewportH, float renderScale, Size scaled, float preScale, double preMaxPixels) {
  double f = preScale, ph = scaled.h * f;
  int fullLines = RoundHalfAway(viewportH * double(renderScale));
  if (fullLines > 720 && ph < 720) {
    f = 720.0 / scaled.h;
    ph = 720;
  } else if (fullLines <= 720 && scaled.h > ph) {
    f = 1;
    ph = scaled.h;
  }
  Size s{std::max(8, RoundHalfAway(f * scaled.w)), std::max(8, RoundHalfAway(ph))};
  double budget = std::max(4096.0, preMaxPixels), ratio = double(s.w) * s.h / budget;
  if (ratio > 1) {
    double k = 1.0 / std::sqrt(ratio);
    s = {std::max(8, int(s.w * k)), std::max(8, int(s.h * k))};
  }
  return s;
}

int EchoSlot(int i, int count, int next) {
  // The inner remainder can be negative, hence the added count: with count 6 and next 2, i = 0
  // gives slot 1 and i = 3 gives slot 4.
  return (count + (next - std::min(i, count - 1) - 1) % count) % count;
}

float FrameInterval(double last, double now) {
  if (last < 0 || last >= now) return 1.f / 60.f;
  return static_cast<float>(std::clamp(now - last, 1.0 / 240.0, 1.0 / 15.0));
}

}  // namespace fx
