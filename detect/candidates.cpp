#include "candidates.h"

#include <algorithm>
#include <cmath>

namespace detect {

void decode_heads(const Network& net, const Plan& plan, float* base, float min_score, float min_box,
                  const Placement& at, std::vector<Candidate>& out) {
  const float min_logit = std::log(min_score / (1 - min_score));
  const auto& heads = net.graph().heads;
  for (size_t hi = 0; hi < heads.size(); ++hi) {
    const Head& h = heads[hi];
    Act s = net.view(plan, base, h.scores);
    const int anchors = net.graph().channels[h.scores];
    const float step_x = (float)plan.in_w / s.w, step_y = (float)plan.in_h / s.h;
    for (int y = 0; y < s.h; ++y)
      for (int x = 0; x < s.w; ++x) {
        const float* sp = s.p + ((size_t)y * s.w + x) * s.cs;
        const float ax = (x + 0.5f) * step_x, ay = (y + 0.5f) * step_y;
        for (int a = 0; a < anchors; ++a) {
          float logit = std::clamp(sp[a], -100.f, 100.f);
          if (!(logit >= min_logit)) continue;
          float r[16];
          net.box_regressors(plan, base, hi, y, x, a, r);
          if (!(r[2] > 0) || !(r[3] > 0) || r[2] < min_box) continue;
          auto X = [&](float u) { return (float)(at.ox + (double)u * at.scale); };
          auto Y = [&](float v) { return (float)(at.oy + (double)v * at.scale); };
          Candidate c;
          c.score = 1.f / (1.f + std::exp(-logit));
          if (c.score < min_score) continue;
          float cx = r[0] + ax, cy = r[1] + ay;
          c.x0 = X(cx - r[2] / 2);
          c.y0 = Y(cy - r[3] / 2);
          c.x1 = X(cx + r[2] / 2);
          c.y1 = Y(cy + r[3] / 2);
          for (int k = 0; k < 6; ++k) {
            c.kp[2 * k] = X(r[4 + 2 * k] + ax);
            c.kp[2 * k + 1] = Y(r[5 + 2 * k] + ay);
          }
          out.push_back(c);
        }
      }
  }
}

float iou(const Candidate& a, const Candidate& b) {
  float iw = std::min(a.x1, b.x1) - std::max(a.x0, b.x0), ih = std::min(a.y1, b.y1) - std::max(a.y0, b.y0);
  if (iw <= 0 || ih <= 0) return 0;
  float inter = iw * ih;
  float uni = (a.x1 - a.x0) * (a.y1 - a.y0) + (b.x1 - b.x0) * (b.y1 - b.y0) - inter;
  return uni > 0 ? inter / uni : 0;
}

void weighted_nms(std::vector<Candidate>& in, float iou_threshold, std::vector<Candidate>& out) {
  out.clear();
  // Score order; ties broken by position so that the order never depends on the sort.
  std::sort(in.begin(), in.end(), [](const Candidate& a, const Candidate& b) {
    if (a.score != b.score) return a.score > b.score;
    if (a.y0 != b.y0) return a.y0 < b.y0;
    return a.x0 < b.x0;
  });
  // `in` is consumed in place: [0, n) are the remaining candidates, in score order.
  size_t n = in.size();
  while (n > 0) {
    const Candidate top = in[0];
    Candidate merged = top;
    double wsum = 0, acc[16] = {};
    size_t kept = 0;
    for (size_t i = 0; i < n; ++i) {
      const Candidate& c = in[i];
      if (i == 0 || iou(c, top) > iou_threshold) {
        double w = c.score;
        wsum += w;
        acc[0] += w * c.x0; acc[1] += w * c.y0; acc[2] += w * c.x1; acc[3] += w * c.y1;
        for (int k = 0; k < 12; ++k) acc[4 + k] += w * c.kp[k];
      } else {
        in[kept++] = c;
      }
    }
    if (wsum > 0) {
      merged.x0 = (float)(acc[0] / wsum); merged.y0 = (float)(acc[1] / wsum);
      merged.x1 = (float)(acc[2] / wsum); merged.y1 = (float)(acc[3] / wsum);
      for (int k = 0; k < 12; ++k) merged.kp[k] = (float)(acc[4 + k] / wsum);
    }
    out.push_back(merged);
    n = kept;
  }
  in.clear();
}

}  // namespace detect
