// Face detection over a whole frame, as libfacedetection does it: the frame (reduced first when it
// is larger than kMaxPixels) zero-padded to the network's stride, one network pass, candidates
// scoring at least kMinScore, the best kTopK of them through greedy NMS, at most kMaxFaces kept.
// On request, more passes (another model, the mirrored frame) vote on the faces.
// All buffers live in a per-thread workspace that only grows.
#pragma once
#include <vector>

#include "candidates.h"
#include "models.h"
#include "sampling.h"
#include "vote.h"

namespace detect {

constexpr float kMinScore = 0.2f;
constexpr float kNmsIou = 0.45f;
constexpr size_t kTopK = 1000;
constexpr size_t kMaxFaces = 512;
// Frames above this many pixels, or wider or taller than kMaxSide, are area-averaged down first:
// it bounds time and memory.
constexpr double kMaxPixels = 1920.0 * 1088.0;
constexpr double kMaxSide = 4096;
// Inputs of at least this many pixels run with row-streamed chains, smaller ones layer by layer
// (AVX-512, CPU time: 320 x 192 0.91 ms by layers against 1.02 in chains, 480 x 288 2.39 against
// 2.20).
constexpr double kChainMinPixels = 100000;

// The factor a width x height frame is reduced by (1 when it is small enough).
double frame_scale(int width, int height);

// Which passes detect_faces runs over a frame.
enum class Passes {
  // yunet_s once: libfacedetection's faces, record for record.
  library,
  // yunet_s, yunet_n and yunet_s over the mirrored frame, merged by vote_faces (clusters at
  // kNmsIou): more of a crowd's faces and fewer stray boxes, for 3.6 times the multiply-adds.
  vote,
};

// Detects the faces of `img` with `net` (null: the embedded network). Faces in score order, in
// source pixels. `mirrored` runs the network over the frame mirrored left to right and maps the
// faces back (mirror_face).
void detect_faces(const Image& img, std::vector<Candidate>& faces, const Network* net = nullptr, bool mirrored = false);

// Detects the faces of `img` with the embedded networks, in `passes`.
void detect_faces(const Image& img, std::vector<Candidate>& faces, Passes passes);

// Bytes of per-thread working memory currently held by the calling thread.
size_t workspace_bytes();

}  // namespace detect
