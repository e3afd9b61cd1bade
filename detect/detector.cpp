/*
 * Turns an image into scored faces in source pixels. One pass reduces and pads the frame, gets a
 * memory plan for that size, runs the network, then decodes and selects candidates. The voting
 * overload runs that pass three times and merges the lists. Both work in one per-thread workspace,
 * so each pass overwrites the arena and candidate buffers of the one before.
 */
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
  std::vector<Candidate> passes[3];
  VoteScratch vote;

  // The returned reference points into `plans`, so it holds only until the next call that adds a
  // plan. A hit does not move its entry: when eight are held, the one inserted first goes.
  const Plan& plan_for(const Network& net, int h, int w) {
    for (const CachedPlan& p : plans)
      if (p.net == &net && p.plan.in_h == h && p.plan.in_w == w) return p.plan;
    if (plans.size() >= 8) plans.erase(plans.begin());
    plans.push_back({&net, net.plan(h, w, /*streamed=*/true)});
    return plans.back().plan;
  }
};

Workspace& workspace() { return platform::per_thread<Workspace>(); }

// For v = 321 and m = 32, 352 / 32 gives 11, hence 352; 320 stays 320.
int round_up(int v, int m) { return (v + m - 1) / m * m; }

// Reverses the first `w` pixels of each of n tensor rows tw pixels wide (the padding stays on the
// right, as for a mirrored frame).
void mirror_rows(float* dst, int n, int tw, int w) {
  for (int y = 0; y < n; ++y) {
    float* row = dst + (size_t)y * tw * 3;
    for (int a = 0, b = w - 1; a < b; ++a, --b) std::swap_ranges(row + a * 3, row + a * 3 + 3, row + b * 3);
  }
}

// The frame's tensor rows, sampled as the network asks for them; mirrored when mirror_w (the
// frame's width in tensor pixels) is not 0.
class FrameRows final : public InputRows {
 public:
  FrameRows(const Image& img, double scale, int th, int tw, int mirror_w, std::vector<float>& scratch)
      : img_(img), scale_(scale), th_(th), tw_(tw), mirror_w_(mirror_w), scratch_(scratch) {}
  void rows(int y0, int n, float* dst) const override {
    fill_input_rows(img_, scale_, dst, th_, tw_, y0, n, scratch_);
    // Mirroring stays within a row, so the result does not depend on how many rows are asked for
    // at a time.
    if (mirror_w_) mirror_rows(dst, n, tw_, mirror_w_);
  }

 private:
  const Image& img_;
  double scale_;
  int th_, tw_, mirror_w_;
  std::vector<float>& scratch_;
};

}  // namespace

double frame_scale(int width, int height) {
  const double w = width, h = height;
  // The square root is there because the factor divides both sides: 3840 x 2160 has 3.97 times the
  // allowed pixels and gets about 1.99.
  return std::max({1.0, std::sqrt(w * h / kMaxPixels), std::max(w, h) / kMaxSide});
}

namespace {

// The frame's size in tensor pixels.
struct FrameSize {
  // Must stay declared before w and h, whose initializers divide by it.
  double scale;
  int w, h;
  explicit FrameSize(const Image& img)
      : scale(frame_scale(img.width, img.height)),
        w((int)std::ceil(img.width / scale)),
        h((int)std::ceil(img.height / scale)) {}
  bool chains() const { return (double)w * h >= kChainMinPixels; }
};

}  // namespace

void detect_faces(const Image& img, std::vector<Candidate>& faces, const Network* net, bool mirrored) {
  faces.clear();
  if (img.width <= 0 || img.height <= 0) return;
  const FrameSize size(img);
  const double scale = size.scale;
  const int w = size.w, h = size.h;
  if (!net) net = network(size.chains());
  if (!net) return;
  const int tw = round_up(w, net->stride()), th = round_up(h, net->stride());
  Workspace& ws = workspace();
  const Plan& plan = ws.plan_for(*net, th, tw);
  if (!plan.valid) return;
  float* base = ws.arena.reserve(plan.floats);
  const FrameRows rows(img, scale, th, tw, mirrored ? w : 0, ws.scratch);
  // Without streamed input the whole input tensor has to be in the arena before the run; otherwise
  // the network pulls rows through `rows`.
  if (!plan.streamed_input) rows.rows(0, th, base + plan.offsets[net->graph().input]);
  net->run(plan, ws.arena, &rows);
  ws.candidates.clear();
  decode_heads(*net, plan, base, kMinScore, scale, ws.candidates);
  select_faces(ws.candidates, kNmsIou, kTopK, kMaxFaces, ws.order, faces);
  // The flip was about w tensor pixels, and rounding up can make w * scale exceed the image width:
  // 3840 at 1.9926 gives w = 1928, or about 3841.8 source pixels.
  if (mirrored)
    for (Candidate& f : faces) mirror_face(f, (float)(w * scale));
}

void detect_faces(const Image& img, std::vector<Candidate>& faces, Passes passes) {
  if (passes == Passes::library) return detect_faces(img, faces);
  faces.clear();
  if (img.width <= 0 || img.height <= 0) return;
  const bool chains = FrameSize(img).chains();
  const Network* s = network(Model::yunet_s, chains);
  const Network* n = network(Model::yunet_n, chains);
  if (!s || !n) return;
  Workspace& ws = workspace();
  // Each pass has its own list because the calls share the rest of the workspace.
  detect_faces(img, ws.passes[0], s);
  detect_faces(img, ws.passes[1], n);
  detect_faces(img, ws.passes[2], s, /*mirrored=*/true);
  vote_faces(ws.passes, kNmsIou, kMinScore, kMaxFaces, ws.vote, faces);
}

size_t workspace_bytes() {
  Workspace& ws = workspace();
  size_t plans = 0;
  // Counts capacities, not sizes, since cleared vectors keep their memory.
  for (const auto& p : ws.plans)
    plans += p.plan.shapes.capacity() * sizeof(TensorShape) + p.plan.offsets.capacity() * sizeof(size_t);
  size_t votes = ws.vote.entries.capacity() * sizeof(VoteScratch::Entry) + ws.vote.scores.capacity() * sizeof(float) +
                 (ws.vote.leaders.capacity() + ws.vote.order.capacity()) * sizeof(uint32_t);
  for (const auto& p : ws.passes) votes += p.capacity() * sizeof(Candidate);
  return ws.arena.capacity() * sizeof(float) + ws.scratch.capacity() * sizeof(float) +
         ws.candidates.capacity() * sizeof(Candidate) + ws.order.capacity() * sizeof(uint32_t) + plans + votes;
}

}  // namespace detect
