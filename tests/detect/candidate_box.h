// A square candidate face for tests of the decoding, NMS and vote steps: corner (x, y), side
// `size`, its landmarks spread across the box (so they tell boxes apart and follow them).
#pragma once
#include "detect/candidates.h"

inline detect::Candidate square_candidate(float x, float y, float size, float score) {
  detect::Candidate c;
  c.score = score;
  c.x0 = x;
  c.y0 = y;
  c.x1 = x + size;
  c.y1 = y + size;
  for (int j = 0; j < 5; ++j) {
    c.kp[2 * j] = x + size * (j + 1) / 6;
    c.kp[2 * j + 1] = y + size / 2;
  }
  return c;
}
