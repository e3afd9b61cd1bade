// The per-frame face records the overlay shader reads: up to 24 faces as uniform arrays, uploaded
// whole every frame so nothing of an earlier frame lingers.
#pragma once
#include <cstdint>
#include <vector>

#include "face_tracker.h"

namespace face {

inline constexpr int kMaxFaces = 24;  // entries of every per-face uniform array

struct FaceArrays {
  float box[kMaxFaces * 4] = {};        // faceBox: the smoothed box enlarged by Box_Pad
  float info[kMaxFaces * 4] = {};       // faceInfo: alpha, id, confidence, age
  float eyes[kMaxFaces * 4] = {};       // faceEyes
  float noseMouth[kMaxFaces * 4] = {};  // faceNM
  float labelUV[kMaxFaces * 4] = {};    // labelUV
  float cardOff[kMaxFaces * 2] = {};    // cardOff
  int32_t ids[kMaxFaces] = {};
  int count = 0;                        // faceCount
};

// Entries for the first 24 tracks; Box_Pad enlarges each box by that fraction of its size, half on
// each side.
void FillFaceArrays(const std::vector<FaceTrack>& tracks, float boxPad, FaceArrays& out);

// Uploads the arrays to the bound program (locations looked up by name; unused names are ignored).
void UploadFaceArrays(unsigned program, const FaceArrays& arrays, float fontLabels);

}  // namespace face
