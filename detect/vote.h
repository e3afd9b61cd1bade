// Merging the faces of several detector passes over one frame (different models, the mirrored
// frame): a face counts with the mean of its two best pass scores, so a face one pass alone sees
// needs twice the score, and a face two passes agree on keeps about its score.
#pragma once
#include <cstdint>
#include <span>
#include <vector>

#include "candidates.h"

namespace detect {

// Scratch space for vote_faces, reused between calls.
struct VoteScratch {
  struct Entry { float score; uint32_t pass, index; };
  std::vector<Entry> entries;
  std::vector<uint32_t> leaders;   // per cluster: entry of its best face
  std::vector<float> scores;       // per cluster and pass: the pass's best score
  std::vector<uint32_t> order;     // clusters kept, in output order
};

// Each pass's faces (already through selection, in source pixels) are pooled in descending score
// order (ties: earlier pass, then earlier face first); a face whose IoU with a cluster's leader is
// above iou_threshold joins the first such cluster, any other one leads a new cluster. A cluster
// becomes one face: its leader's box and landmarks, scored the mean of the two highest per-pass
// scores (a pass without a face in it counts 0; a single pass keeps its scores). Faces scoring at
// least min_score are kept, best first, at most max_out.
void vote_faces(std::span<const std::vector<Candidate>> passes, float iou_threshold, float min_score, size_t max_out,
                VoteScratch& scratch, std::vector<Candidate>& out);

}  // namespace detect
