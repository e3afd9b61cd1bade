// Voting passes: how the passes' faces merge (vote_faces), the mirrored pass, and what the three
// voting passes find on photographs compared with the single library pass.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "detect/detector.h"
#include "detect/facedetect_cnn.h"
#include "candidate_box.h"
#include "photo.h"

namespace {

using detect::Candidate;

Candidate box(float x, float y, float size, float score) { return square_candidate(x, y, size, score); }

std::vector<Candidate> vote(std::vector<std::vector<Candidate>> passes, size_t max_out = 512) {
  detect::VoteScratch scratch;
  std::vector<Candidate> out;
  detect::vote_faces(passes, detect::kNmsIou, detect::kMinScore, max_out, scratch, out);
  return out;
}

TEST(VoteFacesTest, AFaceScoresTheMeanOfItsTwoBestPasses) {
  const Candidate a = box(100, 100, 40, 0.9f), a_shifted = box(102, 101, 40, 0.7f), a_weak = box(99, 100, 41, 0.3f);
  const Candidate b = box(300, 100, 40, 0.8f);   // seen by one pass only
  const Candidate far = box(100, 130, 40, 0.6f);   // overlaps a, but at IoU <= 0.45: a face of its own
  struct Case {
    const char* what;
    std::vector<std::vector<Candidate>> passes;
    std::vector<std::pair<float, float>> faces;   // expected (score, x0), best first
  } cases[] = {
      {"three passes agree", {{a}, {a_shifted}, {a_weak}}, {{0.8f, 100}}},
      {"the leader's box, whichever pass", {{a_weak}, {a_shifted}, {a}}, {{0.8f, 100}}},
      {"one pass alone: half its score", {{a, b}, {a_shifted}, {}}, {{0.8f, 100}, {0.4f, 300}}},
      {"a pass's duplicates count once", {{a, a_shifted}, {}, {}}, {{0.45f, 100}}},
      {"below the minimum score after the vote", {{box(0, 0, 30, 0.35f)}, {}, {}}, {}},
      {"separate faces stay separate", {{a, far}, {a, far}}, {{0.9f, 100}, {0.6f, 100}}},
      {"one pass keeps its faces and scores", {{a, b}}, {{0.9f, 100}, {0.8f, 300}}},
      {"votes reorder the faces", {{b, a_weak}, {a_shifted}, {a}}, {{0.8f, 100}, {0.4f, 300}}},
  };
  for (const Case& c : cases) {
    const std::vector<Candidate> out = vote(c.passes);
    ASSERT_EQ(out.size(), c.faces.size()) << c.what;
    for (size_t i = 0; i < out.size(); ++i) {
      EXPECT_FLOAT_EQ(out[i].score, c.faces[i].first) << c.what << " face " << i;
      EXPECT_EQ(out[i].x0, c.faces[i].second) << c.what << " face " << i;
    }
  }
  EXPECT_EQ(vote({{a, b, far}, {a, b, far}}, 2).size(), 2u) << "at most max_out faces";
}

TEST(MirrorFaceTest, MapsTheBoxAndKeepsLandmarksInImageSideOrder) {
  Candidate f = box(10, 20, 30, 0.9f);   // landmarks at x = 15, 20, 25, 30, 35
  f.kp[1] = 1;
  f.kp[3] = 3;
  detect::mirror_face(f, 100);
  EXPECT_EQ(f.x0, 60);
  EXPECT_EQ(f.x1, 90);
  EXPECT_EQ(f.y0, 20);
  // Landmark j was at 15 + 5j, so its mirror is at 85 - 5j; the eyes and mouth corners swap.
  const float xs[5] = {80, 85, 75, 65, 70};
  for (int j = 0; j < 5; ++j) EXPECT_EQ(f.kp[2 * j], xs[j]) << "landmark " << j;
  EXPECT_EQ(f.kp[1], 3) << "eyes swap with their y";
  EXPECT_EQ(f.kp[3], 1);
}

// The mirrored pass over a mirrored photo sees the photo itself: the same faces, mirrored back.
// messi5 is 548 px wide, padded to 576: the padding must stay on the right.
TEST(MirroredPassTest, OverAMirroredPhotoFindsThePhotosFacesMirrored) {
  const Photo messi = load_photo(DETECT_PHOTO("messi5.jpg"));
  ASSERT_FALSE(messi.empty()) << "run scripts/setup.sh to fetch the test photographs";
  for (bool chains : {true, false}) {
    const detect::Network* net = detect::network(chains);
    ASSERT_NE(net, nullptr);
    std::vector<Candidate> plain, mirror;
    detect::detect_faces(messi.image(), plain, net);
    const Photo m = mirrored(messi);
    detect::detect_faces(m.image(), mirror, net, /*mirrored=*/true);
    ASSERT_GT(plain.size(), 10u);
    ASSERT_EQ(mirror.size(), plain.size()) << "chains " << chains;
    for (size_t i = 0; i < plain.size(); ++i) {
      Candidate back = mirror[i];
      detect::mirror_face(back, (float)messi.width);
      EXPECT_EQ(back.score, plain[i].score) << i;
      EXPECT_NEAR(back.x0, plain[i].x0, 1e-3) << i;
      EXPECT_NEAR(back.x1, plain[i].x1, 1e-3) << i;
      EXPECT_EQ(back.y0, plain[i].y0) << i;
      for (int k = 0; k < 10; ++k) EXPECT_NEAR(back.kp[k], plain[i].kp[k], 1e-3) << i << " landmark value " << k;
    }
  }
}

// Faces of about 10 px, which the library pass scores below 50 (or not at all), reach 50 with
// the vote, without the library pass's stray boxes in the clutter.
TEST(VotePassesTest, FindsTinyFacesTheLibraryPassScoresLow) {
  const Photo sergey = load_photo(DETECT_DATA("sergey.png")), astro = load_photo(DETECT_PHOTO("astronaut.png"));
  ASSERT_FALSE(sergey.empty() || astro.empty());
  const Photo clutter = clutter_background(astro);
  struct Case { int w, h; float face_px; } cases[] = {{320, 180, 10}, {320, 180, 11}, {640, 360, 12}};
  for (const Case& c : cases) {
    FaceBox truth;
    const Photo frame = face_scene(sergey, {131, 87, 321, 428}, clutter, c.w, c.h, c.face_px, truth);
    std::vector<Candidate> single, voted;
    detect::detect_faces(frame.image(), single);
    detect::detect_faces(frame.image(), voted, detect::Passes::vote);
    auto best = [&](const std::vector<Candidate>& faces) {
      float score = 0;
      for (const Candidate& f : faces)
        if (box_iou({f.x0, f.y0, f.x1 - f.x0, f.y1 - f.y0}, truth) > 0.5f) score = std::max(score, f.score);
      return score;
    };
    EXPECT_LT(best(single), 0.5f) << c.w << "x" << c.h << " face " << c.face_px;
    EXPECT_GE(best(voted), 0.5f) << c.w << "x" << c.h << " face " << c.face_px;
    EXPECT_EQ(voted.size(), 1u) << c.w << "x" << c.h << " face " << c.face_px;
  }
}

// Every face the library pass finds at 50 or more on the photographs is among the vote's faces;
// the clear faces keep their score within a few points. The vote can lower a face one pass alone
// sees well: messi5's two 50-51 crowd faces come out at 41-42.
TEST(VotePassesTest, KeepsTheFacesOfTheLibraryPassOnPhotographs) {
  struct Case { const char* path; int clear_faces; } cases[] = {
      {DETECT_DATA("sergey.png"), 1}, {DETECT_PHOTO("astronaut.png"), 1}, {DETECT_PHOTO("messi5.jpg"), 1}};
  for (const Case& c : cases) {
    const Photo p = load_photo(c.path);
    ASSERT_FALSE(p.empty()) << c.path;
    std::vector<Candidate> single, voted;
    detect::detect_faces(p.image(), single);
    detect::detect_faces(p.image(), voted, detect::Passes::vote);
    int clear = 0;
    for (const Candidate& f : single) {
      if (f.score < 0.5f) continue;
      const Candidate* match = nullptr;
      for (const Candidate& v : voted)
        if (detect::iou(f, v) > 0.5f && (!match || detect::iou(f, v) > detect::iou(f, *match))) match = &v;
      ASSERT_NE(match, nullptr) << c.path << " face at " << f.x0 << "," << f.y0;
      if (f.score >= 0.8f) {
        ++clear;
        EXPECT_NEAR(match->score, f.score, 0.03f) << c.path;
        EXPECT_GT(detect::iou(f, *match), 0.8f) << c.path;
      }
    }
    EXPECT_EQ(clear, c.clear_faces) << c.path;
  }
}

// The voting entry point writes facedetect_cnn's records of the voted faces (its hostile
// arguments are tested with facedetect_cnn's).
TEST(VotePassesTest, EntryPointWritesTheVotedFacesRecords) {
  const Photo astro = load_photo(DETECT_PHOTO("astronaut.png"));
  ASSERT_FALSE(astro.empty());
  std::vector<unsigned char> buffer(kFaceDetectBufferSize, 0x5A);
  int* r = facedetect_cnn_vote(buffer.data(), const_cast<unsigned char*>(astro.bgr.data()), astro.width, astro.height, astro.width * 3);
  ASSERT_EQ(*r, 1);
  int16_t rec[16];
  std::memcpy(rec, buffer.data() + 4, sizeof rec);
  std::vector<Candidate> voted;
  detect::detect_faces(astro.image(), voted, detect::Passes::vote);
  int16_t expected[15];
  detect::to_record(voted[0], expected);
  EXPECT_TRUE(std::equal(expected, expected + 15, rec));
  EXPECT_EQ(rec[15], 0x5A5A) << "slot 15 is left as it was";
}

}  // namespace
