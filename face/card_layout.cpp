/*
 * Finds sideways offsets that keep face cards apart: each padded box becomes a card rectangle,
 * overlapping pairs push each other away over a few passes, and the result is eased per face id.
 * The eased offsets are the only state kept between calls.
 */
#include "card_layout.h"

#include <algorithm>
#include <cmath>

namespace face {

namespace {

constexpr int kPushPasses = 6;
constexpr float kGapMargin = 1.06f;  // cards stay 6 % of their half-widths apart
constexpr float kMinAlpha = 0.05f;
constexpr float kEase = 0.25f;
constexpr size_t kMaxRemembered = 64;

struct Card {
  float cx, cy, hw, hh, off;
};

// Undoes the box padding (with boxPad 0.25 a box 0.25 high holds a face 0.2 high) and scales x by
// the aspect, so both axes are in viewport heights.
Card CardOf(const float* box, const CardSettings& s) {
  const float p = s.boxPad + 1.f;
  const float fw = (box[2] - box[0]) * s.aspect / p, fh = (box[3] - box[1]) / p;
  const float cw = std::max(0.8f * fh, fw) * 2.15f * s.size;
  const float ch = cw / std::max(s.cardAspect, 0.2f);
  return {(box[0] + box[2]) * 0.5f * s.aspect, (box[1] + box[3]) * 0.5f + ch * 0.11f, cw * 0.5f, ch * 0.5f, 0.f};
}

}  // namespace

float CardAspectOf(int viewportW, int viewportH) {
  return viewportH == 0 ? 1.7778f : float(viewportW) / float(viewportH);
}

void CardLayout::Update(bool active, const CardSettings& s, FaceArrays& a) {
  std::fill(std::begin(a.cardOff), std::end(a.cardOff), 0.f);
  const int n = a.count;
  if (!active || n <= 1 || s.spacing <= 0.001f) {
    eased_.clear();
    return;
  }
  Card cards[kMaxFaces];
  for (int j = 0; j < n; ++j) cards[j] = CardOf(a.box + 4 * j, s);
  auto visible = [&a](int j) { return a.info[4 * j] >= kMinAlpha; };

  for (int pass = 0; pass < kPushPasses; ++pass)
    for (int k = 0; k < n - 1; ++k)
      for (int l = k + 1; l < n; ++l) {
        if (!visible(k) || !visible(l)) continue;
        Card &ck = cards[k], &cl = cards[l];
        // Half-widths of 0.1 with centres 0.15 apart give 0.212 - 0.15 = 0.062, so each card moves
        // 0.031.
        const float gx = (ck.hw + cl.hw) * kGapMargin - std::fabs((cl.cx + cl.off) - (ck.cx + ck.off));
        if (gx <= 0.f) continue;
        const float gy = (ck.hh + cl.hh) - std::fabs(cl.cy - ck.cy);
        if (gy <= 0.f) continue;
        float push = gx * 0.5f;
        if (cl.cx + cl.off < ck.cx + ck.off) push = -push;
        ck.off -= push;
        cl.off += push;
      }

  for (int j = 0; j < n; ++j) {
    float& eased = eased_[a.ids[j]];
    // A new id starts at 0. Each call closes a quarter of the distance left: towards 0.08 it goes
    // 0.02, then 0.035.
    eased += (cards[j].off * s.spacing - eased) * kEase;
    a.cardOff[2 * j] = eased;
  }
  if (eased_.size() > kMaxRemembered) eased_.clear();
}

}  // namespace face
