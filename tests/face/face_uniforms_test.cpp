// The per-face arrays filled from the tracks.
#include <gtest/gtest.h>

#include "face_uniforms.h"

namespace {

// The box is 0.2 wide and 0.4 high about (0.3, 0.5), so padding that mixed up the axes would give
// wrong edges.
face::FaceTrack Track(int id, float alpha) {
  face::FaceTrack t;
  t.box[0] = 0.2f, t.box[1] = 0.3f, t.box[2] = 0.4f, t.box[3] = 0.7f;
  t.alpha = alpha, t.id = id, t.confidence = 0.8f, t.age = 1.5f;
  for (int c = 0; c < 4; ++c) t.eyes[c] = 0.1f * c, t.noseMouth[c] = 0.2f * c;
  return t;
}

TEST(FaceUniforms, BoxPadInfoAndBounds) {
  face::FaceArrays a;
  face::FillFaceArrays({Track(7, 0.5f)}, 0.f, a);
  EXPECT_EQ(a.count, 1);
  EXPECT_EQ(std::vector<float>(a.box, a.box + 4), (std::vector<float>{0.2f, 0.3f, 0.4f, 0.7f})) << "Box_Pad 0";
  // The order is alpha, identifier, confidence, age, with the integer identifier stored as a
  // float.
  EXPECT_EQ(std::vector<float>(a.info, a.info + 4), (std::vector<float>{0.5f, 7.f, 0.8f, 1.5f}));
  EXPECT_EQ(std::vector<float>(a.eyes, a.eyes + 4), (std::vector<float>{0.f, 0.1f, 0.2f, 0.3f}));
  EXPECT_EQ(a.noseMouth[3], 0.6f);

  // The half sizes 0.1 and 0.2 become 0.2 and 0.4, so x runs 0.3 ± 0.2 and y 0.5 ± 0.4.
  face::FillFaceArrays({Track(7, 0.5f)}, 1.f, a);
  EXPECT_FLOAT_EQ(a.box[0], 0.1f) << "Box_Pad 1 doubles the size about the same centre";
  EXPECT_FLOAT_EQ(a.box[1], 0.1f);
  EXPECT_FLOAT_EQ(a.box[2], 0.5f);
  EXPECT_FLOAT_EQ(a.box[3], 0.9f);

  std::vector<face::FaceTrack> many(30, Track(1, 1.f));
  face::FillFaceArrays(many, 0.25f, a);
  EXPECT_EQ(a.count, 24);
  // The same arrays still hold 24 faces from the fill before, so the zeros below show that old
  // entries are cleared.
  face::FillFaceArrays({}, 0.25f, a);
  EXPECT_EQ(a.count, 0);
  for (float v : a.box) EXPECT_EQ(v, 0.f) << "entries past the count are zero";
  for (float v : a.info) EXPECT_EQ(v, 0.f);
}

}  // namespace
