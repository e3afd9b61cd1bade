/*
 * Turns the network's output maps into face candidates, thins them out and converts them.
 * decode_heads appends to its output without clearing it, so candidates of several calls can
 * gather in one vector. select_faces does clear its output, which must therefore be a different
 * vector from its input, and uses iou to compare boxes. Coordinates stay floats until to_record
 * truncates them.
 */
#include "candidates.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace detect {
namespace {

float sigmoid(float logit) {
  // The limit keeps exp(-x) below the largest float, so the result stays above zero.
  const float x = std::clamp(logit, -88.3762626647949f, 88.3762626647949f);
  return 1.f / (1.f + std::exp(-x));
}

}  // namespace

void decode_heads(const Network& net, const Plan& plan, float* base, float min_score, double scale,
                  std::vector<Candidate>& out) {
  // Both sigmoids are at most 1, so a passing cell has each of them at least min_score^2.
  const float q = min_score * min_score;
  // The inverse sigmoid of q lets most weak cells be dropped without computing exp. A min_score of
  // 0.5 gives q = 0.25 and a limit of log(1/3), about -1.1. Outside 0 < q < 1 the limit is
  // -INFINITY and the score test below decides.
  const float min_logit = q > 0 && q < 1 ? std::log(q / (1 - q)) : -INFINITY;
  const float k = (float)scale;
  for (const Head& h : net.graph().heads) {
    const Act cls = net.view(plan, base, h.cls.value), obj = net.view(plan, base, h.obj.value);
    const Act box = net.view(plan, base, h.box.value), kps = net.view(plan, base, h.kps.value);
    const float s = (float)h.stride;
    for (int r = 0; r < cls.h; ++r)
      for (int c = 0; c < cls.w; ++c) {
        const size_t cell = (size_t)r * cls.w + c;
        const float cl = cls.p[cell * cls.cs + h.cls.channel], ob = obj.p[cell * obj.cs + h.obj.channel];
        // Written as negated comparisons so that a NaN logit is dropped too.
        if (!(cl >= min_logit) || !(ob >= min_logit)) continue;
        Candidate f;
        f.score = std::sqrt(sigmoid(cl) * sigmoid(ob));
        if (!(f.score >= min_score)) continue;
        const float* d = box.p + cell * box.cs + h.box.channel;
        // Centre offsets are in cells: d[0] = 0.5 in column 10 at stride 8 gives x = 84.
        const float cx = (d[0] + c) * s, cy = (d[1] + r) * s;
        // The exponential keeps sizes from going negative; an output of 0 means one stride.
        const float w = std::exp(d[2]) * s, hh = std::exp(d[3]) * s;
        f.x0 = (cx - w / 2) * k;
        f.y0 = (cy - hh / 2) * k;
        f.x1 = (cx + w / 2) * k;
        f.y1 = (cy + hh / 2) * k;
        const float* p = kps.p + cell * kps.cs + h.kps.channel;
        for (int j = 0; j < 5; ++j) {
          f.kp[2 * j] = (p[2 * j] + c) * s * k;
          f.kp[2 * j + 1] = (p[2 * j + 1] + r) * s * k;
        }
        out.push_back(f);
      }
  }
}

namespace {

int16_t to_short(float v) {
  if (!(v == v)) return 0;
  return (int16_t)std::clamp(std::trunc(v), -32768.f, 32767.f);
}

}  // namespace

void to_record(const Candidate& f, int16_t rec[15]) {
  rec[0] = to_short(f.score * 100);
  rec[1] = to_short(f.x0);
  rec[2] = to_short(f.y0);
  // From 10.6 to 20.4 the width is 9, where truncated corners would give 10.
  rec[3] = to_short(f.x1 - f.x0);   // the width is truncated, not the difference of truncated corners
  rec[4] = to_short(f.y1 - f.y0);
  for (int k = 0; k < 10; ++k) rec[5 + k] = to_short(f.kp[k]);
}

void mirror_face(Candidate& f, float width) {
  // Held in a temporary because the next line still needs the old x0. In a width of 100, a box
  // from 10 to 30 becomes 70 to 90.
  const float x0 = width - f.x1;
  f.x1 = width - f.x0;
  f.x0 = x0;
  for (int j = 0; j < 5; ++j) f.kp[2 * j] = width - f.kp[2 * j];
  std::swap(f.kp[0], f.kp[2]);   // eyes
  std::swap(f.kp[1], f.kp[3]);
  std::swap(f.kp[6], f.kp[8]);   // mouth corners
  std::swap(f.kp[7], f.kp[9]);
}

float iou(const Candidate& a, const Candidate& b) {
  const float iw = std::min(a.x1, b.x1) - std::max(a.x0, b.x0), ih = std::min(a.y1, b.y1) - std::max(a.y0, b.y0);
  // Without this test, boxes apart on both axes would multiply two negative extents into a
  // positive overlap.
  if (!(iw > 0) || !(ih > 0)) return 0;
  const float inter = iw * ih;
  const float uni = (a.x1 - a.x0) * (a.y1 - a.y0) + (b.x1 - b.x0) * (b.y1 - b.y0) - inter;
  return uni > 0 ? inter / uni : 0;
}

void select_faces(const std::vector<Candidate>& in, float iou_threshold, size_t top_k, size_t max_out,
                  std::vector<uint32_t>& order, std::vector<Candidate>& out) {
  out.clear();
  order.resize(in.size());
  for (size_t i = 0; i < in.size(); ++i) order[i] = (uint32_t)i;
  // Descending score, ties in candidate order: a stable sort without its temporary buffer.
  const size_t n = std::min(top_k, in.size());
  // The index comparison settles ties, as partial_sort is not stable. Scores must not be NaN, or
  // the ordering is invalid.
  std::partial_sort(order.begin(), order.begin() + (std::ptrdiff_t)n, order.end(), [&](uint32_t a, uint32_t b) {
    return in[a].score > in[b].score || (in[a].score == in[b].score && a < b);
  });
  for (size_t i = 0; i < n && out.size() < max_out; ++i) {
    const Candidate& c = in[order[i]];
    bool keep = true;
    // Only kept boxes are compared, so a suppressed box cannot suppress another.
    for (const Candidate& k : out)
      if (iou(c, k) > iou_threshold) { keep = false; break; }
    if (keep) out.push_back(c);
  }
}

}  // namespace detect
