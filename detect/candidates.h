// Face candidates: decoding YuNet's heads into scored boxes with five landmarks, and
// libfacedetection's selection (score order, greedy non-maximum suppression).
#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

#include "network.h"

namespace detect {

// Landmarks by image side: eye on the left, eye on the right, nose tip, mouth corner on the left,
// mouth corner on the right.
struct Candidate {
  float score = 0;
  float x0 = 0, y0 = 0, x1 = 0, y1 = 0;   // box corners
  float kp[10] = {};                       // (x, y) for each landmark
};

// Appends the cells scoring at least min_score, finest level first, each level in row-major
// order; coordinates in tensor pixels times `scale`. score = sqrt(sigmoid(cls) * sigmoid(obj)).
void decode_heads(const Network& net, const Plan& plan, float* base, float min_score, double scale,
                  std::vector<Candidate>& out);

// Sorts `in` by descending score (stable: ties keep their order), keeps the first `top_k`, then
// walks them and keeps each box whose IoU with every box kept so far is at most iou_threshold,
// up to max_out boxes. `order` is scratch space, reused between calls.
void select_faces(const std::vector<Candidate>& in, float iou_threshold, size_t top_k, size_t max_out,
                  std::vector<uint32_t>& order, std::vector<Candidate>& out);

// facedetect_cnn's record of a face: score in percent, x, y, width, height, then the landmarks,
// each truncated toward zero (clamped to the int16 range; NaN gives 0).
void to_record(const Candidate& face, int16_t record[15]);

// `face` as found in a frame mirrored left to right, in the unmirrored frame `width` pixels wide:
// x becomes width - x, and the landmarks keep their image-side order (the eyes swap, so do the
// mouth corners).
void mirror_face(Candidate& face, float width);

// Intersection over union; areas without +1, 0 for boxes that only touch.
float iou(const Candidate& a, const Candidate& b);

}  // namespace detect
