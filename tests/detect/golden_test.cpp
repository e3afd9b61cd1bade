// MediaPipe's own face-detection golden: the short-range model on sergey.png, one letterboxed
// 128 x 128 inference, compared with MediaPipe's expected detection at its tolerance of 1e-3.
#include <gtest/gtest.h>

#include "detect/detector.h"
#include "photo.h"

namespace {

struct Expected {
  float score, xmin, ymin, w, h, kp[12];
};

// mediapipe/calculators/tensor/testdata/expected_detection.pbtxt
constexpr Expected kSergeyShortRange{0.92843366f, 0.21061149f, 0.29150677f, 0.5657704f, 0.5657307f,
                                     {0.37730f, 0.44038f, 0.62506f, 0.44425f, 0.50687f, 0.57671f,
                                      0.50174f, 0.69915f, 0.23837f, 0.49879f, 0.74044f, 0.50362f}};

// The same single-pass pipeline with the full-range model (normalised coordinates, as above).
constexpr Expected kSergeyFullRange{0.7096f, 110.0f / 600, 149.7f / 600, 364.7f / 600, 364.6f / 600,
                                    {221.3f / 600, 263.8f / 600, 365.0f / 600, 263.1f / 600,
                                     295.6f / 600, 346.5f / 600, 295.4f / 600, 421.0f / 600, 0, 0, 0, 0}};

// MediaPipe's pipeline: one letterboxed pass, bilinear sampling, float arithmetic.
std::vector<detect::Candidate> detect_single_pass(const Photo& photo, detect::Model model) {
  std::vector<detect::Candidate> faces;
  detect::detect_faces(photo.image(), {detect::letterbox_pass(model, photo.width, photo.height, false)}, faces);
  return faces;
}

void expect_detection(const detect::Candidate& f, const Expected& e, int keypoints, float tol, const Photo& p) {
  const float W = (float)p.width, H = (float)p.height;
  EXPECT_NEAR(f.score, e.score, tol);
  EXPECT_NEAR(f.x0 / W, e.xmin, tol);
  EXPECT_NEAR(f.y0 / H, e.ymin, tol);
  EXPECT_NEAR((f.x1 - f.x0) / W, e.w, tol);
  EXPECT_NEAR((f.y1 - f.y0) / H, e.h, tol);
  for (int k = 0; k < keypoints; ++k) {
    EXPECT_NEAR(f.kp[2 * k] / W, e.kp[2 * k], tol) << "keypoint " << k;
    EXPECT_NEAR(f.kp[2 * k + 1] / H, e.kp[2 * k + 1], tol) << "keypoint " << k;
  }
}

class GoldenTest : public testing::Test {
 protected:
  void SetUp() override {
    sergey_ = load_photo(DETECT_DATA("sergey.png"));
    ASSERT_FALSE(sergey_.empty()) << "missing sergey.png";
  }
  Photo sergey_;
};

TEST_F(GoldenTest, ShortRangeMatchesMediaPipe) {
  auto faces = detect_single_pass(sergey_, detect::Model::ShortRange);
  ASSERT_EQ(faces.size(), 1u);
  expect_detection(faces[0], kSergeyShortRange, 6, 1e-3f, sergey_);
}

TEST_F(GoldenTest, FullRangeMatchesReference) {
  auto faces = detect_single_pass(sergey_, detect::Model::FullRange);
  ASSERT_EQ(faces.size(), 1u);
  // The reference figures are rounded to 0.1 px and 1e-4 in score.
  expect_detection(faces[0], kSergeyFullRange, 4, 1e-3f, sergey_);
}

}  // namespace
