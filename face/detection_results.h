// The worker's pure steps: the read-back frame into the detector's layout, and the detector's raw
// records into DetectedFace lists, with the geometry test that rejects implausible faces.
#pragma once
#include <cstdint>
#include <vector>

#include "detected_face.h"

namespace face {

// At most this many detections of one frame are kept; later ones are ignored.
inline constexpr int kMaxDetections = 64;

// RGBA rows bottom-up (width * 4 bytes each) into BGR rows top-down (width * 3 bytes each); alpha is
// dropped. `bgr` is resized and keeps its capacity.
void RgbaBottomUpToBgr(const uint8_t* rgba, int width, int height, std::vector<uint8_t>& bgr);


// Whether a raw detector record (score in percent; box x, y, width, height in pixels, y down; the
// two eyes, the nose and the two mouth corners as (x, y); one unused value) has the proportions of
// a face: box aspect, eye spacing, the nose below the eyes and between them, the mouth below the
// nose, the eyes roughly level.
bool PlausibleFaceGeometry(const int16_t* record);

// The detector's result buffer (a face count, then 16-value records) for a width x height frame as
// DetectedFace records: the first kMaxDetections in the detector's order, those failing the
// geometry test left out when `strict`. A null buffer or a count <= 0 gives an empty list.
void ConvertDetections(const int* result, int width, int height, bool strict, std::vector<DetectedFace>& out);

}  // namespace face
