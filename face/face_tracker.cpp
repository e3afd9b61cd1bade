/*
 * Each rendered frame, Step takes an optional detection list and moves the tracks on by one tick.
 * Match pairs tracks with detections and writes only the target values, and Step then glides the
 * displayed values towards them. Frames without a list skip Match, so motion and fading go on
 * while miss counts stand still. TakeCut decides whether a cut is due this frame, using
 * consumedGeneration, which has to be up to date before the call.
 */
#include "face_tracker.h"

#include <algorithm>
#include <bitset>

namespace face {

namespace {

constexpr float kMinOverlap = 0.15f;
constexpr int kMaxMisses = 4;  // a fifth consecutive miss starts the fade
constexpr float kFadeRate = 0.18f;
constexpr float kGoneAlpha = 0.02f;
constexpr float kFrameSeconds = 0.016666668f;
// Small faces in strict mode: the worker's geometry test already vouched for them, so their
// confidence threshold is lowered.
constexpr float kSmallFaceWidth = 0.04f, kSmallFaceRelief = 0.25f, kSmallFaceFloor = 0.3f;

float Width(const DetectedFace& d) { return d.box[2] - d.box[0]; }

float Threshold(const DetectedFace& d, const TrackerSettings& s) {
  // With the default minimum of 0.45, a small face would need 0.45 - 0.25 = 0.20, which the floor
  // lifts to 0.3.
  if (s.strict && Width(d) < kSmallFaceWidth) return std::max(s.minConfidence - kSmallFaceRelief, kSmallFaceFloor);
  return s.minConfidence;
}

void Copy4(float* to, const float* from) { std::copy(from, from + 4, to); }

void Glide(float* value, const float* target, float k) {
  for (int c = 0; c < 4; ++c) value[c] += (target[c] - value[c]) * k;
}

}  // namespace

float BoxOverlap(const float* a, const float* b) {
  // Clamping each extent at zero matters: boxes apart on both axes would otherwise multiply two
  // negative extents into a positive overlap. Boxes (0, 0, 0.2, 0.2) and (0.1, 0, 0.3, 0.2) share
  // 0.02 of a union of 0.06, giving 0.33.
  const float iw = std::max(0.f, std::min(a[2], b[2]) - std::max(a[0], b[0]));
  const float ih = std::max(0.f, std::min(a[3], b[3]) - std::max(a[1], b[1]));
  const float inter = iw * ih;
  const float uni = (a[2] - a[0]) * (a[3] - a[1]) + (b[2] - b[0]) * (b[3] - b[1]) - inter;
  return uni > 0.f ? inter / uni : 0.f;
}

void FaceTracker::Match(const std::vector<DetectedFace>& all, const TrackerSettings& s) {
  std::vector<DetectedFace> detections;
  detections.reserve(all.size());
  for (const DetectedFace& d : all)
    if (Width(d) <= s.maxBoxSize) detections.push_back(d);

  std::bitset<256> taken;  // lists hold at most 64 faces
  const size_t n = std::min(detections.size(), taken.size());
  auto usable = [&](size_t i) { return !taken[i] && detections[i].confidence >= Threshold(detections[i], s); };

  // Greedy matching in creation order: an older track picks first and its detection is then taken,
  // so no two tracks share one. The comparison uses targetBox because the displayed box lags
  // behind a moving face.
  for (FaceTrack& t : tracks) {
    int best = -1;
    float bestOverlap = kMinOverlap;
    for (size_t i = 0; i < n; ++i) {
      if (!usable(i)) continue;
      const float overlap = BoxOverlap(detections[i].box, t.targetBox);
      if (overlap > bestOverlap) best = int(i), bestOverlap = overlap;
    }
    if (best < 0) {
      ++t.misses;
      continue;
    }
    const DetectedFace& d = detections[size_t(best)];
    Copy4(t.targetBox, d.box);
    t.confidence = d.confidence;
    Copy4(t.targetEyes, d.eyes);
    Copy4(t.targetNoseMouth, d.noseMouth);
    t.misses = 0;
    taken[size_t(best)] = true;
  }

  // Detections left over start tracks until kMaxTracks is reached; tracks still fading out count
  // towards that limit. Displayed and target values start equal, so a new face appears in place
  // instead of gliding in from zero.
  for (size_t i = 0; i < n && tracks.size() < size_t(kMaxTracks); ++i) {
    if (!usable(i)) continue;
    const DetectedFace& d = detections[i];
    FaceTrack t;
    Copy4(t.box, d.box);
    Copy4(t.targetBox, d.box);
    Copy4(t.eyes, d.eyes);
    Copy4(t.targetEyes, d.eyes);
    Copy4(t.noseMouth, d.noseMouth);
    Copy4(t.targetNoseMouth, d.noseMouth);
    t.confidence = d.confidence;
    t.id = nextId++;
    tracks.push_back(t);
  }
}

bool FaceTracker::TakeCut(uint32_t cutBefore, bool fresh) {
  // The unsigned difference orders generations across wrap-around. With cutBefore 8, a fresh list
  // of generation 7 gives 0xffffffff, so the cut waits; generation 8 gives 0 and the cut is taken.
  if (cutBefore == endedCut || (fresh && consumedGeneration - cutBefore > 0x7fffffffu)) return false;
  endedCut = cutBefore;
  return true;
}

void FaceTracker::Step(const std::vector<DetectedFace>* fresh, const TrackerSettings& s, bool sceneCut) {
  if (sceneCut) tracks.clear();
  if (fresh) Match(*fresh, s);
  // Share of the remaining distance covered per frame: 0.65 at smooth 0, about 0.30 at the default
  // 0.6 and 0.07 at 1.
  const float k = 0.65f - 0.58f * s.smooth;
  for (FaceTrack& t : tracks) {
    Glide(t.box, t.targetBox, k);
    Glide(t.eyes, t.targetEyes, k);
    Glide(t.noseMouth, t.targetNoseMouth, k);
    const float goal = t.misses > kMaxMisses ? 0.f : 1.f;
    t.alpha += (goal - t.alpha) * kFadeRate;
    t.age += kFrameSeconds;
  }
  // Both conditions are needed, since a new track also has a low alpha. From full visibility,
  // alpha shrinks by a factor of 0.82 a frame and passes 0.02 after 20 frames; a match before then
  // resets misses and the track fades back in.
  std::erase_if(tracks, [](const FaceTrack& t) { return t.misses > kMaxMisses && t.alpha < kGoneAlpha; });
}

}  // namespace face
