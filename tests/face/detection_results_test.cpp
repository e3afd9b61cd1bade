// The worker's pure steps: frame conversion, the geometry test and raw records to DetectedFace.
#include <gtest/gtest.h>

#include <array>
#include <optional>
#include <vector>

#include "detect/facedetect_cnn.h"
#include "detection_results.h"

namespace {

using Record = std::array<int16_t, 16>;

// A frontal face in a 100 x 120 box at (200, 100): eyes level, nose and mouth below, centred.
Record Frontal() { return {90, 200, 100, 100, 120, 230, 140, 270, 140, 250, 170, 235, 195, 265, 195, 0}; }

// Builds the raw buffer the converter reads: an int count, then records of 16 shorts (32 bytes)
// each, with the rest zero. `count` replaces only the stored number, so a test can claim -5 or 0
// faces while a valid record still follows. The records must fit in kFaceDetectBufferSize, as the
// copy does not check.
std::vector<int> Buffer(const std::vector<Record>& records, std::optional<int> count = {}) {
  std::vector<int> buffer(kFaceDetectBufferSize / sizeof(int));
  buffer[0] = count.value_or(int(records.size()));
  auto* out = reinterpret_cast<int16_t*>(buffer.data() + 1);
  for (size_t i = 0; i < records.size(); ++i) std::copy(records[i].begin(), records[i].end(), out + 16 * i);
  return buffer;
}

// The rows swap and each pixel loses its alpha and has its colours reversed: the top-left pixel
// (9,10,11,12) is last but one in the input and comes out first, as 11, 10, 9.
TEST(DetectionResults, BottomUpRgbaBecomesTopDownBgr) {
  // 2 x 2: bottom row (1,2,3,4) (5,6,7,8), top row (9,10,11,12) (13,14,15,16)
  const uint8_t rgba[] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};
  std::vector<uint8_t> bgr;
  face::RgbaBottomUpToBgr(rgba, 2, 2, bgr);
  EXPECT_EQ(bgr, (std::vector<uint8_t>{11, 10, 9, 15, 14, 13, 3, 2, 1, 7, 6, 5}));
}

// Each case changes a fresh frontal record just enough to show one rule, then checks the verdict
// both directly and through the conversion, so the strict flag is shown to apply the same test.
TEST(DetectionResults, GeometryTestRejections) {
  struct Case {
    const char* what;
    // A plain function pointer is enough because the lambdas capture nothing; an edit can reach
    // only the record it is given.
    void (*edit)(Record&);
    bool plausible;
  } cases[] = {
      {"frontal face", [](Record&) {}, true},
      {"eyes given right to left", [](Record& r) { std::swap(r[5], r[7]), std::swap(r[6], r[8]); }, true},
      {"box 100 x 60 (ratio 0.6)", [](Record& r) { r[4] = 60, r[10] = 150, r[12] = r[14] = 155; }, false},
      {"box 100 x 220 (ratio 2.2)", [](Record& r) { r[4] = 220; }, false},
      {"eyes 10 apart (below 18)", [](Record& r) { r[5] = 245, r[7] = 255; }, false},
      {"eyes 90 apart (above 82)", [](Record& r) { r[5] = 205, r[7] = 295; }, false},
      {"nose level with the eyes", [](Record& r) { r[10] = 140; }, false},
      {"mouth level with the nose", [](Record& r) { r[12] = r[14] = 170; }, false},
      {"mouth too close to the eyes", [](Record& r) { r[10] = 145, r[12] = r[14] = 155; }, false},
      {"nose left of the eyes", [](Record& r) { r[9] = 211; }, false},
      {"nose right of the eyes", [](Record& r) { r[9] = 289; }, false},
      {"eyes 55 apart in height", [](Record& r) { r[6] = 120, r[8] = 175, r[10] = 180, r[12] = r[14] = 215; }, false},
      // A 0 x 0 box with every landmark on one column: taken as 0 x 0 it would pass every test (its
      // ratio is not a number, its margins 0); counted as 1 x 1 the eyes are too close together.
      {"zero-sized box counts as 1 x 1",
       [](Record& r) { r[3] = r[4] = 0, r[5] = r[7] = r[9] = r[11] = r[13] = 250, r[8] = r[6]; }, false},
  };
  for (const Case& c : cases) {
    Record r = Frontal();
    c.edit(r);
    EXPECT_EQ(face::PlausibleFaceGeometry(r.data()), c.plausible) << c.what;
    std::vector<face::DetectedFace> strict, loose;
    face::ConvertDetections(Buffer({r}).data(), 400, 300, true, strict);
    face::ConvertDetections(Buffer({r}).data(), 400, 300, false, loose);
    EXPECT_EQ(strict.size(), c.plausible ? 1u : 0u) << c.what;
    EXPECT_EQ(loose.size(), 1u) << c.what << ": kept when not strict";
  }
}

// Pixel y runs down and v runs up, so the box's lower edge comes first: y 100 + height 120 = 220
// gives v = 1 - 220/300, and the top edge gives 1 - 100/300. The last pair is the mean of the
// mouth corners, (235 + 265) / 2 = 250.
TEST(DetectionResults, CoordinatesAreTextureSpace) {
  std::vector<face::DetectedFace> out;
  face::ConvertDetections(Buffer({Frontal()}).data(), 400, 300, true, out);
  ASSERT_EQ(out.size(), 1u);
  const face::DetectedFace& f = out[0];
  const float expect[13] = {200 / 400.f, 1 - 220 / 300.f, 300 / 400.f, 1 - 100 / 300.f, 0.9f,
                            230 / 400.f, 1 - 140 / 300.f, 270 / 400.f, 1 - 140 / 300.f,
                            250 / 400.f, 1 - 170 / 300.f, 250 / 400.f, 1 - 195 / 300.f};
  // Reads the face as one run of 13 floats from `box` on, so `expect` depends on the member order:
  // box, confidence, eyes, then nose and mouth.
  const float* got = f.box;
  for (int i = 0; i < 13; ++i) EXPECT_FLOAT_EQ(got[i], expect[i]) << "value " << i;

  Record past = Frontal();
  past[1] = -40, past[2] = -30;  // past the top-left corner: u < 0 and v > 1, unclamped
  // `out` still holds the face from the first call; a size of 1 shows that a conversion replaces
  // the list and does not append to it.
  face::ConvertDetections(Buffer({past}).data(), 400, 300, false, out);
  ASSERT_EQ(out.size(), 1u);
  EXPECT_FLOAT_EQ(out[0].box[0], -0.1f);
  EXPECT_FLOAT_EQ(out[0].box[3], 1.1f);
}

TEST(DetectionResults, CountsAndCap) {
  std::vector<face::DetectedFace> out;
  face::ConvertDetections(Buffer(std::vector<Record>(100, Frontal())).data(), 400, 300, true, out);
  EXPECT_EQ(out.size(), 64u) << "at most 64 of a count of 100";
  Record low = Frontal();
  low[0] = 10;
  std::vector<Record> mixed(70, Frontal());
  // Index 64 is the 65th record. Its score of 10 would show up as a confidence other than 0.9 if
  // it were converted.
  mixed[64] = low;
  face::ConvertDetections(Buffer(mixed).data(), 400, 300, true, out);
  EXPECT_EQ(out.size(), 64u);
  for (const auto& f : out) EXPECT_FLOAT_EQ(f.confidence, 0.9f) << "records past the 64th are never read";
  // `out` enters with 64 faces, so an empty result shows that a negative count also clears what
  // was there.
  face::ConvertDetections(Buffer({Frontal()}, -5).data(), 400, 300, true, out);
  EXPECT_TRUE(out.empty());
  face::ConvertDetections(Buffer({Frontal()}, 0).data(), 400, 300, true, out);
  EXPECT_TRUE(out.empty());
  face::ConvertDetections(nullptr, 400, 300, true, out);
  EXPECT_TRUE(out.empty());
}

}  // namespace
