// Face candidates: decoding the network's heads into boxes and keypoints, and MediaPipe's weighted
// non-maximum suppression.
#pragma once
#include <vector>

#include "network.h"
#include "sampling.h"

namespace detect {

// Keypoints in BlazeFace order: right eye, left eye (the subject's), nose tip, mouth centre,
// right ear tragion, left ear tragion.
struct Candidate {
  float score = 0;
  float x0 = 0, y0 = 0, x1 = 0, y1 = 0;   // box corners
  float kp[12] = {};                       // (x, y) for each keypoint
};

// Appends the anchors scoring at least min_score whose box is at least min_box tensor pixels wide,
// in source-image pixel coordinates.
void decode_heads(const Network& net, const Plan& plan, float* base, float min_score, float min_box,
                  const Placement& at, std::vector<Candidate>& out);

// Weighted NMS: each group of candidates overlapping the best remaining one by IoU > threshold
// becomes one detection with the best score and score-weighted corners and keypoints. Empties `in`.
void weighted_nms(std::vector<Candidate>& in, float iou_threshold, std::vector<Candidate>& out);

float iou(const Candidate& a, const Candidate& b);

}  // namespace detect
