// Tracking: matching, new tracks, misses, fading and smoothing.
#include <gtest/gtest.h>

#include <vector>

#include "face_tracker.h"

namespace {

using face::DetectedFace;
using face::FaceTracker;
using face::TrackerSettings;

DetectedFace Det(float left, float bottom, float width, float height, float confidence = 0.9f) {
  DetectedFace d;
  d.box[0] = left, d.box[1] = bottom, d.box[2] = left + width, d.box[3] = bottom + height;
  d.confidence = confidence;
  return d;
}

TEST(FaceTracker, ThresholdsAndSizeFilter) {
  struct Case {
    const char* what;
    DetectedFace det;
    TrackerSettings settings;
    bool starts;
  } cases[] = {
      {"0.7 wide with Max_Box_Size 0.6", Det(0.1f, 0.1f, 0.7f, 0.5f), {}, false},
      {"0.6 wide with Max_Box_Size 0.6", Det(0.f, 0.1f, 0.6f, 0.5f), {}, true},
      {"strict, 0.03 wide, confidence 0.31", Det(0.1f, 0.1f, 0.03f, 0.05f, 0.31f), {}, true},
      {"strict, 0.05 wide, confidence 0.31", Det(0.1f, 0.1f, 0.05f, 0.05f, 0.31f), {}, false},
      {"not strict, 0.03 wide, confidence 0.31", Det(0.1f, 0.1f, 0.03f, 0.05f, 0.31f), {false}, false},
      {"strict, 0.03 wide, threshold never below 0.3", Det(0.1f, 0.1f, 0.03f, 0.05f, 0.299f), {true, 0.35f}, false},
      // Small means under 0.04 wide, and small faces need Min_Confidence - 0.25 (0.35 for 0.6).
      {"strict, 0.045 wide, confidence 0.31: not small", Det(0.1f, 0.1f, 0.045f, 0.05f, 0.31f), {}, false},
      {"strict, 0.039 wide, Min_Confidence 0.6, confidence 0.36", Det(0.1f, 0.1f, 0.039f, 0.05f, 0.36f), {true, 0.6f},
       true},
      {"strict, 0.039 wide, Min_Confidence 0.6, confidence 0.34", Det(0.1f, 0.1f, 0.039f, 0.05f, 0.34f), {true, 0.6f},
       false},
      {"confidence just below Min_Confidence", Det(0.1f, 0.1f, 0.2f, 0.2f, 0.449f), {}, false},
      {"confidence at Min_Confidence", Det(0.1f, 0.1f, 0.2f, 0.2f, 0.45f), {}, true},
  };
  for (const auto& c : cases) {
    FaceTracker tracker;
    std::vector<DetectedFace> list{c.det};
    tracker.Step(&list, c.settings);
    EXPECT_EQ(tracker.tracks.size(), c.starts ? 1u : 0u) << c.what;
  }
}

TEST(FaceTracker, MatchingByOverlap) {
  // Two tracks over the same place: the earlier one gets the single detection, the other misses.
  FaceTracker tracker;
  std::vector<DetectedFace> two{Det(0.1f, 0.1f, 0.2f, 0.2f), Det(0.4f, 0.1f, 0.2f, 0.2f)};
  tracker.Step(&two, {});
  tracker.tracks[1].targetBox[0] = 0.1f, tracker.tracks[1].targetBox[2] = 0.3f;
  std::vector<DetectedFace> one{Det(0.11f, 0.1f, 0.2f, 0.2f, 0.8f)};
  tracker.Step(&one, {});
  ASSERT_EQ(tracker.tracks.size(), 2u);
  EXPECT_EQ(tracker.tracks[0].misses, 0);
  EXPECT_FLOAT_EQ(tracker.tracks[0].confidence, 0.8f);
  EXPECT_FLOAT_EQ(tracker.tracks[0].targetBox[0], 0.11f);
  EXPECT_EQ(tracker.tracks[1].misses, 1);

  // An overlap of exactly 0.15 does not match: the detection starts a new track.
  // Target (0,0)-(1,1) against (0,0)-(0.15,1): intersection 0.15, union 1.
  FaceTracker exact;
  std::vector<DetectedFace> big{Det(0, 0, 1, 1)};
  exact.Step(&big, {true, 0.45f, 1.f});
  ASSERT_FLOAT_EQ(face::BoxOverlap(big[0].box, Det(0, 0, 0.15f, 1).box), 0.15f);
  std::vector<DetectedFace> sliver{Det(0, 0, 0.15f, 1)};
  exact.Step(&sliver, {true, 0.45f, 1.f});
  ASSERT_EQ(exact.tracks.size(), 2u);
  EXPECT_EQ(exact.tracks[0].misses, 1);
  EXPECT_EQ(exact.tracks[1].id, 2);

  // The best overlap wins, not the first.
  FaceTracker best;
  std::vector<DetectedFace> first{Det(0.2f, 0.2f, 0.2f, 0.2f)};
  best.Step(&first, {});
  std::vector<DetectedFace> candidates{Det(0.3f, 0.2f, 0.2f, 0.2f, 0.6f), Det(0.21f, 0.2f, 0.2f, 0.2f, 0.7f)};
  best.Step(&candidates, {});
  EXPECT_FLOAT_EQ(best.tracks[0].confidence, 0.7f);
  EXPECT_EQ(best.tracks.size(), 2u) << "the other detection starts a track";

  // Two detections overlapping a track exactly equally: the earlier one is taken.
  FaceTracker tie;
  std::vector<DetectedFace> centre{Det(0.5f, 0.5f, 0.25f, 0.25f)};  // binary fractions: exact overlaps
  tie.Step(&centre, {});
  std::vector<DetectedFace> sides{Det(0.625f, 0.5f, 0.25f, 0.25f, 0.6f), Det(0.375f, 0.5f, 0.25f, 0.25f, 0.7f)};
  ASSERT_EQ(face::BoxOverlap(sides[0].box, centre[0].box), face::BoxOverlap(sides[1].box, centre[0].box));
  tie.Step(&sides, {});
  EXPECT_FLOAT_EQ(tie.tracks[0].confidence, 0.6f) << "the earlier of two equal overlaps";

  // A detection wider than Max_Box_Size is dropped before matching: the track it overlaps misses.
  FaceTracker wide;
  std::vector<DetectedFace> half{Det(0.2f, 0.2f, 0.5f, 0.5f)};
  wide.Step(&half, {});
  std::vector<DetectedFace> grown{Det(0.15f, 0.15f, 0.65f, 0.6f)};
  ASSERT_GT(face::BoxOverlap(grown[0].box, half[0].box), 0.5f);
  wide.Step(&grown, {});
  ASSERT_EQ(wide.tracks.size(), 1u);
  EXPECT_EQ(wide.tracks[0].misses, 1);
  EXPECT_FLOAT_EQ(wide.tracks[0].targetBox[2], 0.7f) << "the target stays the last accepted box";
}

TEST(FaceTracker, MissesOnlyCountNewLists) {
  FaceTracker tracker;
  std::vector<DetectedFace> list{Det(0.1f, 0.1f, 0.2f, 0.2f)};
  tracker.Step(&list, {});
  tracker.tracks[0].targetBox[0] = 0.5f;  // somewhere to glide to
  const float before = tracker.tracks[0].box[0];
  tracker.Step(nullptr, {});
  EXPECT_EQ(tracker.tracks[0].misses, 0) << "no new list, no miss";
  EXPECT_GT(tracker.tracks[0].box[0], before) << "boxes still glide";
  EXPECT_NEAR(tracker.tracks[0].age, 2 / 60.f, 1e-6f);
  std::vector<DetectedFace> empty;
  tracker.Step(&empty, {});
  EXPECT_EQ(tracker.tracks[0].misses, 1) << "an empty list is a miss for every track";
}

TEST(FaceTracker, SmoothingFadeInFadeOut) {
  struct Case {
    float smooth, k;
  } cases[] = {{0.f, 0.65f}, {1.f, 0.07f}, {0.6f, 0.302f}};
  for (const Case& c : cases) {
    FaceTracker tracker;
    std::vector<DetectedFace> list{Det(0.f, 0.f, 0.2f, 0.2f)};
    TrackerSettings s;
    s.smooth = c.smooth;
    tracker.Step(&list, s);
    std::vector<DetectedFace> moved{Det(0.02f, 0.f, 0.2f, 0.2f)};
    tracker.Step(&moved, s);
    EXPECT_NEAR(tracker.tracks[0].box[0], 0.02f * c.k, 1e-6f) << "Smooth " << c.smooth;
  }

  FaceTracker tracker;
  std::vector<DetectedFace> list{Det(0.1f, 0.1f, 0.2f, 0.2f)};
  tracker.Step(&list, {});
  for (int i = 1; i < 15; ++i) tracker.Step(nullptr, {});
  EXPECT_NEAR(tracker.tracks[0].alpha, 0.949f, 0.001f) << "after 15 frames";
  for (int i = 0; i < 100; ++i) tracker.Step(nullptr, {});
  std::vector<DetectedFace> empty;
  for (int miss = 1; miss <= 4; ++miss) tracker.Step(&empty, {});
  EXPECT_GT(tracker.tracks[0].alpha, 0.99f) << "four misses do not fade";
  int frames = 0;
  while (!tracker.tracks.empty() && frames < 100) tracker.Step(frames++ == 0 ? &empty : nullptr, {});
  EXPECT_EQ(frames, 20) << "the fifth miss fades the track below 0.02 in 20 frames";

  // A match during the fade brings it back.
  tracker.Step(&list, {});
  for (int miss = 1; miss <= 5; ++miss) tracker.Step(&empty, {});
  for (int i = 0; i < 5; ++i) tracker.Step(nullptr, {});
  const float faded = tracker.tracks[0].alpha;
  tracker.Step(&list, {});
  EXPECT_EQ(tracker.tracks[0].misses, 0);
  EXPECT_GT(tracker.tracks[0].alpha, faded);
}

TEST(FaceTracker, AtMost24TracksAndIdsNeverReused) {
  FaceTracker tracker;
  std::vector<DetectedFace> crowd;
  for (int i = 0; i < 30; ++i) crowd.push_back(Det(0.03f * i, 0.1f, 0.02f, 0.05f));
  tracker.Step(&crowd, {});
  ASSERT_EQ(tracker.tracks.size(), 24u);
  for (int i = 0; i < 24; ++i) {
    EXPECT_EQ(tracker.tracks[size_t(i)].id, i + 1);
    EXPECT_FLOAT_EQ(tracker.tracks[size_t(i)].box[0], 0.03f * i) << "in detection order";
  }
  // Face 3 leaves for good; the others stay matched.
  std::vector<DetectedFace> rest(crowd.begin(), crowd.begin() + 24);
  rest.erase(rest.begin() + 2);
  for (int i = 0; i < 60 && tracker.tracks.size() == 24; ++i) tracker.Step(&rest, {});
  ASSERT_EQ(tracker.tracks.size(), 23u);
  EXPECT_EQ(tracker.tracks[2].id, 4) << "order of the others kept";
  std::vector<DetectedFace> newcomer = rest;
  newcomer.push_back(Det(0.5f, 0.7f, 0.1f, 0.1f));
  tracker.Step(&newcomer, {});
  EXPECT_EQ(tracker.tracks.back().id, 25);
}

// A cut ends every track at once: a face at the same place on the new shot gets a new identifier
// and its own box, not a glide from the old one.
TEST(FaceTracker, ACutEndsEveryTrack) {
  FaceTracker tracker;
  std::vector<DetectedFace> shot{Det(0.1f, 0.1f, 0.2f, 0.2f), Det(0.5f, 0.1f, 0.2f, 0.2f)};
  for (int i = 0; i < 10; ++i) tracker.Step(&shot, {});
  ASSERT_EQ(tracker.tracks.size(), 2u);
  std::vector<DetectedFace> next{Det(0.12f, 0.1f, 0.2f, 0.25f)};
  tracker.Step(&next, {}, true);
  ASSERT_EQ(tracker.tracks.size(), 1u);
  const face::FaceTrack& t = tracker.tracks[0];
  EXPECT_EQ(t.id, 3) << "identifiers are never reused";
  EXPECT_FLOAT_EQ(t.box[3], 0.35f) << "the new face's own box";
  EXPECT_LT(t.alpha, 0.2f) << "fading in like any new face";
  tracker.Step(nullptr, {}, true);
  EXPECT_TRUE(tracker.tracks.empty()) << "announced before its list: the tracks end at once";
}

// When a cut announced by the worker is acted on: at once when no list comes this frame or the
// list is the cut frame's (or later), a frame later when the list is from before the cut; once.
TEST(FaceTracker, CutsAreTakenOnceAndNeverBeforeAnEarlierList) {
  struct Case {
    const char* what;
    uint32_t endedCut, consumed, cutBefore;
    bool fresh, takes;
  } cases[] = {
      {"no cut yet", 0, 4, 0, true, false},
      {"announced, no list", 0, 4, 5, false, true},
      {"announced, the list from before it", 0, 4, 5, true, false},
      {"announced, its own list", 0, 5, 5, true, true},
      {"already taken", 5, 6, 5, true, false},
      {"across the wrap of the generation", 0, 0xfffffffeu, 0xffffffffu, true, false},
      {"after the wrap", 0, 1, 0xffffffffu, true, true},
  };
  for (const Case& c : cases) {
    FaceTracker tracker;
    tracker.endedCut = c.endedCut, tracker.consumedGeneration = c.consumed;
    EXPECT_EQ(tracker.TakeCut(c.cutBefore, c.fresh), c.takes) << c.what;
    EXPECT_EQ(tracker.endedCut, c.takes ? c.cutBefore : c.endedCut) << c.what;
  }
}

}  // namespace
