// Follows faces from one detection list to the next under stable identifiers: each track glides
// towards its latest matching detection, fades in when found and out after repeated misses.
// Runs on the render thread once per rendered frame.
#pragma once
#include <cstdint>
#include <vector>

#include "detected_face.h"

namespace face {

inline constexpr int kMaxTracks = 24;

// Boxes are (left u, bottom v, right u, top v) in DetectedFace coordinates.
struct FaceTrack {
  float box[4] = {};        // displayed, smoothed
  float targetBox[4] = {};  // of the last matched detection
  float alpha = 0;          // visibility, 0..1
  float confidence = 0;     // of the last matched detection
  float age = 0;            // seconds, 1/60 per rendered frame
  int32_t id = 0;
  int32_t misses = 0;       // consecutive detection lists without a match
  float eyes[4] = {}, targetEyes[4] = {};
  float noseMouth[4] = {}, targetNoseMouth[4] = {};
  // Label read-outs, refreshed at most ten times a second; -1 until first set.
  int32_t labelX = -1, labelY = -1, labelScore = -1;
  double labelTime = -1.0;
};

struct TrackerSettings {
  bool strict = true;          // Strict_Faces
  float minConfidence = 0.45f; // Min_Confidence
  float maxBoxSize = 0.6f;     // Max_Box_Size: wider detections are dropped
  float smooth = 0.6f;         // Smooth
};

// Intersection over union of two boxes; 0 when the union is not positive.
float BoxOverlap(const float* a, const float* b);

struct FaceTracker {
  std::vector<FaceTrack> tracks;  // creation order
  int32_t nextId = 1;             // never reused within the instance
  uint32_t consumedGeneration = 0;
  uint32_t endedCut = 0;          // the exchange's cutBefore last acted on

  // Whether this frame ends every track for a cut announced as `cutBefore` (the exchange's), given
  // whether a list arrived this frame (its generation is consumedGeneration): at once while the
  // frame after the cut is still being detected, or with that frame's list; a list from before the
  // cut is matched first and the cut waits a frame. Marks the cut as acted on.
  bool TakeCut(uint32_t cutBefore, bool fresh);

  // One rendered frame: matches `fresh` (a new detection list, or null when none arrived) against
  // the tracks, starts tracks for unmatched faces, smooths every track and drops faded ones. At a
  // cut to another shot (`sceneCut`) every track ends first: nobody on the new shot takes an
  // identifier, or a box, from the shot before.
  void Step(const std::vector<DetectedFace>* fresh, const TrackerSettings& settings, bool sceneCut = false);

 private:
  void Match(const std::vector<DetectedFace>& detections, const TrackerSettings& settings);
};

}  // namespace face
