// Face detection over a whole frame: one or more network passes over resampled copies of the
// frame, merged by weighted NMS. All buffers live in a per-thread workspace that only grows.
#pragma once
#include <vector>

#include "candidates.h"
#include "models.h"
#include "sampling.h"

namespace detect {

// One network run: which model, where its input tensor sits on the source image, its size and
// how it is sampled.
struct Pass {
  Model model = Model::FullRange;
  Placement at;
  int th = 0, tw = 0;
  bool area = true;        // area-averaged (antialiased) sampling, else MediaPipe's bilinear
  float min_score = 0.5f;
  float min_box = 0;       // smaller boxes (tensor pixels) are left to the finer passes
  // 8-bit 1x1 convs where the CPU has VNNI. Off: with the float 1x1 convs on 512-bit vectors it
  // is slower (17.4 against 14.2 ms for a 640x352 full-range pass) and moves keypoints by up to
  // 17 px on the short-range golden image.
  bool int8 = false;
  // Small faces: this pass's anchors scoring at least kProbeMinScore (but below min_score) with
  // boxes up to kProbeMaxBox tensor pixels become probes, each looked at again at twice the scale.
  bool probe_small = false;
};

// Frames above this many pixels are scaled down before the finest pass; it bounds time and memory.
constexpr double kMaxPixels = 1920.0 * 1088.0;
constexpr float kNmsIou = 0.3f;
// Passes of at least this many tensor pixels run with row-streamed chains, smaller ones layer by
// layer: up to 640x384 whole layers are as fast or faster here (the tensors still fit the
// last-level cache), from 960x544 on chains are faster.
constexpr double kChainMinPixels = 400.0 * 800.0;
// Candidate thresholds of MediaPipe's graphs, used by letterbox_pass.
constexpr float kMediaPipeMinScoreShort = 0.5f, kMediaPipeMinScoreFull = 0.6f;
// Thresholds of the multi-scale passes: on empty cluttered frames the short-range network gives
// large false boxes scoring up to 0.58, while faces filling the frame score above 0.9.
constexpr float kMinScoreFull = 0.6f, kMinScoreShort = 0.7f;
// Small-face probes. Faces of about 12 px score 0.2-0.6 in the frame-sized pass but 0.65-0.95
// when enlarged 2x, while the weak responses of clutter stay below 0.35 when enlarged. Each probe
// runs the full-range network on a kProbeTensor-pixel square around it (about 0.4 ms, 1/40 of a
// 640x360 pass); their number is bounded by the frame's pixel count.
constexpr float kProbeMinScore = 0.2f;
constexpr float kProbeMaxBox = 24;
constexpr int kProbeTensor = 64;
constexpr double kProbeZoom = 2.0;
int max_probes(int width, int height);

// MediaPipe's input for one model: the whole image letterboxed into the model's square tensor.
Pass letterbox_pass(Model model, int width, int height, bool area);

// The passes detect_faces runs for a frame: the full-range network on the frame at its own size
// (padded to the network's stride; it probes for small faces), then on copies scaled down 4x at a
// time, then the short-range network on the letterboxed frame for faces filling it.
// Fills `passes` (its capacity is reused).
void plan_passes(int width, int height, std::vector<Pass>& passes);
inline std::vector<Pass> plan_passes(int width, int height) {
  std::vector<Pass> passes;
  plan_passes(width, height, passes);
  return passes;
}

// Runs the passes and the small-face probes and merges their candidates. Faces come in score
// order, in source pixels.
void detect_faces(const Image& img, const std::vector<Pass>& passes, std::vector<Candidate>& faces);

// Bytes of per-thread working memory currently held by the calling thread.
size_t workspace_bytes();

}  // namespace detect
