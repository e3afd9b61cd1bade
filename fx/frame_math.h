// Pure arithmetic of the frame pipeline: target sizes, render scale, history order, time steps.
#pragma once
#include <cmath>

namespace fx {

struct Size {
  int w = 0, h = 0;
  bool operator==(const Size&) const = default;
};

// Nearest integer, halves away from zero.
inline int RoundHalfAway(double v) { return static_cast<int>(std::lround(v)); }

// Field passes run 480 texels wide; the height follows the host viewport's aspect (at least 16).
int FieldHeight(int viewportW, int viewportH);

// Texels the fields may have: 480 x 1080, a portrait viewport of 4:9. Taller viewports would ask for
// fields past any texture limit (480 x 115,680 for 17 x 4097).
inline constexpr double kFieldTexelBudget = 480.0 * 1080.0;

// The fields' size: 480 x FieldHeight, or, past kFieldTexelBudget, both sides scaled down together
// to it (rounded down), then to the context's largest texture (`maxTexture`), keeping the viewport's
// shape.
Size FieldSize(int viewportW, int viewportH, int maxTexture);

// Render scale from the Render_Scale option (1 Full, 2 75%, 3 50%; anything else automatic:
// outputs above 3840 x 2160 pixels are scaled down to that pixel count).
float RenderScale(int option, int w, int h);

// Scaled render size, at least 16 on each axis.
Size ScaledSize(int w, int h, float scale);

// History and state texture size: viewport times scale, at least 8, at most 2073600 pixels.
Size CappedSize(int w, int h, float scale);

// Adaptive pre texture size, held near 720 lines and within the pixel budget.
Size PreSize(int viewportH, float renderScale, Size scaled, float preScale, double preMaxPixels);

// Slot shown as echoTex<i>: i = 0 is the newest capture, indices past the count repeat the oldest.
int EchoSlot(int i, int count, int next);

// Interval between two host frames: 1/60 at the start or when time went backwards or stood still,
// else clamped to 1/240 .. 1/15.
float FrameInterval(double last, double now);

// Minimum per-frame blend of the temporal smoothers; the same smoothing at any frame rate.
inline float SmoothingAmin(float edgeSmooth, float dt) {
  return 1.f - std::pow(0.9f * edgeSmooth, 60.f * dt);
}

// Bars elapsed plus the bar phase: the counter advances when the phase falls by more than half a bar.
struct BeatClock {
  float bars = 0.f, prevPhase = 0.f;
  float Update(float phase) {
    if (phase < prevPhase - 0.5f) bars += 1.f;
    prevPhase = phase;
    return bars + phase;
  }
};

}  // namespace fx
