// The face effect with face records injected in place of tracking, so tests see exactly the pixels
// the overlay draws for known faces. This binary's plug-in is the probe.
#pragma once
#include <vector>

namespace facetest {

struct FaceRecord {
  float box[4];   // x0, y0, x1, y1 in texture coordinates
  float info[4];  // alpha, id, confidence, age
  float eyes[4];
  float nm[4];
};

// Faces the next frames draw.
extern std::vector<FaceRecord> gFaces;
// The faceCount sent with them; -1: the number of faces in gFaces.
extern int gFaceCount;

}  // namespace facetest
