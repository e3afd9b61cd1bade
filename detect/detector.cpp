#include "detector.h"

#include <algorithm>
#include <cmath>

#include "platform/per_thread.h"

namespace detect {
namespace {

struct CachedPlan { const Network* net; Plan plan; };

struct Workspace {
  Arena arena;
  std::vector<CachedPlan> plans;   // most recent last
  std::vector<float> scratch;
  std::vector<Candidate> candidates;
  std::vector<uint32_t> order;

  const Plan& plan_for(const Network& net, int h, int w) {
    for (const CachedPlan& p : plans)
      if (p.net == &net && p.plan.in_h == h && p.plan.in_w == w) return p.plan;
    if (plans.size() >= 8) plans.erase(plans.begin());
    plans.push_back({&net, net.plan(h, w, /*streamed=*/true)});
    return plans.back().plan;
  }
};

Workspace& workspace() { return platform::per_thread<Workspace>(); }

int round_up(int v, int m) { return (v + m - 1) / m * m; }

// The frame's tensor rows, sampled as the network asks for them.
class FrameRows final : public InputRows {
 public:
  FrameRows(const Image& img, double scale, int th, int tw, std::vector<float>& scratch)
      : img_(img), scale_(scale), th_(th), tw_(tw), scratch_(scratch) {}
  void rows(int y0, int n, float* dst) const override { fill_input_rows(img_, scale_, dst, th_, tw_, y0, n, scratch_); }

 private:
  const Image& img_;
  double scale_;
  int th_, tw_;
  std::vector<float>& scratch_;
};

}  // namespace

double frame_scale(int width, int height) {
  const double w = width, h = height;
  return std::max({1.0, std::sqrt(w * h / kMaxPixels), std::max(w, h) / kMaxSide});
}

void detect_faces(const Image& img, std::vector<Candidate>& faces, const Network* net) {
  faces.clear();
  if (img.width <= 0 || img.height <= 0) return;
  const double scale = frame_scale(img.width, img.height);
  const int w = (int)std::ceil(img.width / scale), h = (int)std::ceil(img.height / scale);
  if (!net) net = network((double)w * h >= kChainMinPixels);
  if (!net) return;
  const int tw = round_up(w, net->stride()), th = round_up(h, net->stride());
  Workspace& ws = workspace();
  const Plan& plan = ws.plan_for(*net, th, tw);
  if (!plan.valid) return;
  float* base = ws.arena.reserve(plan.floats);
  const FrameRows rows(img, scale, th, tw, ws.scratch);
  if (!plan.streamed_input) fill_input(img, scale, base + plan.offsets[net->graph().input], th, tw, ws.scratch);
  net->run(plan, ws.arena, &rows);
  ws.candidates.clear();
  decode_heads(*net, plan, base, kMinScore, scale, ws.candidates);
  select_faces(ws.candidates, kNmsIou, kTopK, kMaxFaces, ws.order, faces);
}

size_t workspace_bytes() {
  Workspace& ws = workspace();
  size_t plans = 0;
  for (const auto& p : ws.plans)
    plans += p.plan.shapes.capacity() * sizeof(TensorShape) + p.plan.offsets.capacity() * sizeof(size_t);
  return ws.arena.capacity() * sizeof(float) + ws.scratch.capacity() * sizeof(float) +
         ws.candidates.capacity() * sizeof(Candidate) + ws.order.capacity() * sizeof(uint32_t) + plans;
}

}  // namespace detect
