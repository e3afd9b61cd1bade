// One detector result in the coordinates of the read-back frame: u from the left edge (0) to the
// right (1), v from the bottom (0) to the top (1), the input texture's convention, so the values go
// to the shader unchanged. Faces cut by the frame edge give values outside 0..1; nothing is clamped.
#pragma once

namespace face {

struct DetectedFace {
  float box[4] = {};       // left u, bottom v, right u, top v
  float confidence = 0;   // 0..1
  float eyes[4] = {};      // first eye (u, v), second eye (u, v)
  float noseMouth[4] = {}; // nose (u, v), mouth centre (u, v): the mean of the two mouth corners
};
static_assert(sizeof(DetectedFace) == 13 * sizeof(float));

}  // namespace face
