#include "detector.h"

#include <algorithm>
#include <cmath>

namespace detect {
namespace {

struct CachedPlan { const Network* net; Plan plan; };

struct Workspace {
  Arena arena;
  std::vector<CachedPlan> plans;   // most recent last
  std::vector<float> scratch;
  std::vector<Candidate> candidates, probes, merged_probes, probe_found;

  const Plan& plan_for(const Network& net, int h, int w) {
    for (size_t i = 0; i < plans.size(); ++i)
      if (plans[i].net == &net && plans[i].plan.in_h == h && plans[i].plan.in_w == w) return plans[i].plan;
    if (plans.size() >= 8) plans.erase(plans.begin());
    plans.push_back({&net, net.plan(h, w)});
    return plans.back().plan;
  }
};

Workspace& workspace() {
  thread_local Workspace ws;
  return ws;
}

int round_up(int v, int m) { return (v + m - 1) / m * m; }

}  // namespace

Pass letterbox_pass(Model model, int width, int height, bool area) {
  const int n = model == Model::ShortRange ? 128 : 192;
  const double s = std::max(width, height);
  Pass p;
  p.model = model;
  p.at = {width / 2.0 - s / 2, height / 2.0 - s / 2, s / n};
  p.th = p.tw = n;
  p.area = area;
  p.min_score = model == Model::ShortRange ? kMediaPipeMinScoreShort : kMediaPipeMinScoreFull;
  return p;
}

void plan_passes(int width, int height, std::vector<Pass>& passes) {
  passes.clear();
  if (width <= 0 || height <= 0) return;
  const double w = width, h = height;
  double s = std::max({1.0, std::sqrt(w * h / kMaxPixels), std::max(w, h) / 4096.0});
  for (;;) {
    int cw = (int)std::ceil(w / s), ch = (int)std::ceil(h / s);
    Pass p;
    p.model = Model::FullRange;
    p.at = {(s - 1) / 2, (s - 1) / 2, s};
    p.tw = round_up(cw, 32);
    p.th = round_up(ch, 32);
    p.min_score = kMinScoreFull;
    p.probe_small = passes.empty();
    passes.push_back(p);
    if (std::max(cw, ch) <= 400) break;
    s *= 4;
  }
  // Faces filling much of the frame. Below about a fifth of the frame the short-range network's
  // boxes come out too large while the full-range passes above find those faces well.
  passes.push_back(letterbox_pass(Model::ShortRange, width, height, true));
  Pass& sr = passes.back();
  sr.min_box = 0.22f * sr.tw;
  sr.min_score = kMinScoreShort;
  // Only as much of the square as the frame covers (rounded up to the network's stride): the
  // letterbox bars cost time and find nothing.
  const int kStride = 16;   // the short-range network's total stride (128 / 8)
  const double covered_w = width / sr.at.scale, covered_h = height / sr.at.scale;
  const int tw = std::min(sr.tw, round_up((int)std::ceil(covered_w - 1e-6), kStride));
  const int th = std::min(sr.th, round_up((int)std::ceil(covered_h - 1e-6), kStride));
  sr.at.ox += (sr.tw - tw) / 2.0 * sr.at.scale;
  sr.at.oy += (sr.th - th) / 2.0 * sr.at.scale;
  sr.tw = tw;
  sr.th = th;
}

int max_probes(int width, int height) {
  // About one probe per 64K pixels: the probes of a frame full of weak candidates cost at most
  // about a tenth of the frame-sized pass.
  return (int)std::clamp((double)width * height / 65536.0, 1.0, 32.0);
}

namespace {

// Runs one pass and appends its candidates scoring at least min_score.
void run_pass(Workspace& ws, const Image& img, const Pass& pass, float min_score, std::vector<Candidate>& out) {
  // Row-streamed chains keep large passes in cache; on smaller inputs their per-row bookkeeping
  // costs more than it saves (a 64x64 full-range pass: 0.37 ms chained, 0.32 ms by layers).
  const bool chains = (double)pass.tw * pass.th >= kChainMinPixels;
  const Network* net = network(pass.model, pass.int8, chains);
  if (!net || pass.th <= 0 || pass.tw <= 0 || pass.th % net->stride() || pass.tw % net->stride()) return;
  const Plan& plan = ws.plan_for(*net, pass.th, pass.tw);
  if (!plan.valid) return;
  float* base = ws.arena.reserve(plan.floats);
  float* input = base + plan.offsets[net->graph().input];
  if (pass.area) sample_area(img, pass.at, input, pass.th, pass.tw, ws.scratch);
  else sample_bilinear(img, pass.at, input, pass.th, pass.tw);
  net->run(plan, ws.arena);
  decode_heads(*net, plan, base, min_score, pass.min_box, pass.at, out);
}

}  // namespace

void detect_faces(const Image& img, const std::vector<Pass>& passes, std::vector<Candidate>& faces) {
  Workspace& ws = workspace();
  ws.candidates.clear();
  ws.probes.clear();
  faces.clear();
  double probe_scale = 1;
  for (const Pass& pass : passes) {
    if (!pass.probe_small || pass.min_score <= kProbeMinScore) {
      run_pass(ws, img, pass, pass.min_score, ws.candidates);
      continue;
    }
    // Candidates below the pass's threshold with small boxes become probes.
    const size_t first = ws.candidates.size();
    run_pass(ws, img, pass, kProbeMinScore, ws.candidates);
    size_t kept = first;
    for (size_t i = first; i < ws.candidates.size(); ++i) {
      const Candidate& c = ws.candidates[i];
      if (c.score >= pass.min_score) ws.candidates[kept++] = c;
      else if (c.x1 - c.x0 <= kProbeMaxBox * pass.at.scale) ws.probes.push_back(c);
    }
    ws.candidates.resize(kept);
    probe_scale = pass.at.scale;
  }
  if (!ws.probes.empty()) {
    // One probe per group of overlapping anchors, best first; none where a face is already found.
    weighted_nms(ws.probes, kNmsIou, ws.merged_probes);
    int left = max_probes(img.width, img.height);
    for (const Candidate& p : ws.merged_probes) {
      if (left <= 0) break;
      bool found = false;
      for (const Candidate& c : ws.candidates) found |= iou(c, p) > kNmsIou;
      if (found) continue;
      --left;
      Pass v;
      v.model = Model::FullRange;
      v.th = v.tw = kProbeTensor;
      v.area = false;   // enlarging
      v.min_score = kMinScoreFull;
      const double s = probe_scale / kProbeZoom, half = (kProbeTensor - 1) / 2.0 * s;
      v.at = {(p.x0 + p.x1) / 2.0 - half, (p.y0 + p.y1) / 2.0 - half, s};
      ws.probe_found.clear();
      run_pass(ws, img, v, v.min_score, ws.probe_found);
      // Only the probed face counts: faces cut by the square's edge are the other passes' work.
      for (const Candidate& c : ws.probe_found)
        if (iou(c, p) > kNmsIou) ws.candidates.push_back(c);
    }
  }
  weighted_nms(ws.candidates, kNmsIou, faces);
}

size_t workspace_bytes() {
  Workspace& ws = workspace();
  size_t plans = 0;
  for (const auto& p : ws.plans) plans += p.plan.shapes.capacity() * sizeof(TensorShape) + p.plan.offsets.capacity() * sizeof(size_t);
  const size_t candidates = ws.candidates.capacity() + ws.probes.capacity() + ws.merged_probes.capacity() + ws.probe_found.capacity();
  return ws.arena.capacity() * sizeof(float) + ws.scratch.capacity() * sizeof(float) + candidates * sizeof(Candidate) + plans;
}

}  // namespace detect
