// Pixels of the overlay's default path (Surveillance, Crowd Color) for known faces, checked against
// values worked out by hand from the drawing rules.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>

#include "gl_frame.h"
#include "gl_test.h"
#include "in_process_plugin.h"
#include "probe_face.h"
#include "program_cache.h"
#include "shaders_embedded.h"

namespace {

using gltest::Rgba8;

// 400 x 200 output: P-space is 0..2 by 0..1 and one pixel is 1/200.
constexpr int kW = 400, kH = 200;
constexpr float kPx = 1.f / kH;

class OverlayDefaultPathTest : public testsupport::GLTest {
 protected:
  static void SetUpTestSuite() {
    GLTest::SetUpTestSuite();
    out_ = new gltest::OutputTarget(kW, kH);
    out_->Bind();
    inst_ = new testsupport::InProcessInstance(kW, kH);
    ASSERT_TRUE(inst_->ok());
  }
  static void TearDownTestSuite() {
    delete inst_;
    delete out_;
    GLTest::TearDownTestSuite();
  }
  void SetUp() override {
    facetest::gFaces.clear();
    facetest::gFaceCount = -1;
    // A deterministic picture: no grain, no scan line, no face pop unless a test asks.
    for (auto [name, v] : {std::pair{"Style", 0.f}, {"Palette", 0.f}, {"Tint", 1.f}, {"Grain", 0.f}, {"Scan", 0.f},
                           {"Scanlines", 0.f}, {"Face_Pop", 0.f}, {"Labels", 0.f}, {"Line_Width", 2.f},
                           {"Label_Size", 1.f}})
      inst_->Set(name, v);
  }

  std::vector<Rgba8> Render(Rgba8 fill = {128, 128, 128, 255}) {
    gltest::InputTexture in(kW / 2, kH / 2, gltest::Solid(kW / 2, kH / 2, fill));
    out_->Bind();
    EXPECT_TRUE(inst_->Process(in.desc(), out_->fbo()));
    return out_->Read();
  }
  Rgba8 At(const std::vector<Rgba8>& px, float Px, float Py) const {
    return out_->At(px, int(Px / kPx), int(Py / kPx));
  }

  static inline gltest::OutputTarget* out_ = nullptr;
  static inline testsupport::InProcessInstance* inst_ = nullptr;
};

testing::AssertionResult RgbNear(Rgba8 p, double r, double g, double b, double tol) {
  if (std::abs(p.r - r) <= tol && std::abs(p.g - g) <= tol && std::abs(p.b - b) <= tol)
    return testing::AssertionSuccess();
  return testing::AssertionFailure() << "pixel (" << int(p.r) << ", " << int(p.g) << ", " << int(p.b)
                                     << ") is not within " << tol << " of (" << r << ", " << g << ", " << b << ")";
}
#define EXPECT_RGB_NEAR(px, R, G, B, tol) EXPECT_TRUE(RgbNear((px), (R), (G), (B), (tol)))

// Palette 0 ("Surveillance Red"): dark 0x080606, light 0xd8cccc, accent 0xff1a1a, label text 0x140000.
Rgba8 Duotone(float luma) {
  float t = std::clamp(1.1f * luma, 0.f, 1.f);
  auto mixc = [t](float a, float b) { return uint8_t(std::lround(a + (b - a) * t)); };
  return {mixc(8, 216), mixc(6, 204), mixc(6, 204), 255};
}

TEST_F(OverlayDefaultPathTest, SurveillanceTintsTheSourceAsADuotone) {
  auto px = Render();
  Rgba8 expect = Duotone(128 / 255.f);
  EXPECT_RGB_NEAR(px[kW * 100 + 200], expect.r, expect.g, expect.b, 1.5);
  EXPECT_EQ(px[kW * 100 + 200].a, 255);

  inst_->Set("Tint", 0.f);
  EXPECT_RGB_NEAR(Render({200, 60, 30, 255})[kW * 10 + 10], 200, 60, 30, 1.5) << "Tint 0 shows the source";
}

TEST_F(OverlayDefaultPathTest, ScanlinesDarkenEveryOtherRow) {
  inst_->Set("Scanlines", 1.f);
  auto px = Render();
  Rgba8 even = px[kW * 50 + 30], odd = px[kW * 51 + 30];
  Rgba8 expect = Duotone(128 / 255.f);
  EXPECT_RGB_NEAR(even, expect.r, expect.g, expect.b, 1.5);
  EXPECT_RGB_NEAR(odd, expect.r * 0.75, expect.g * 0.75, expect.b * 0.75, 1.5);
}

TEST_F(OverlayDefaultPathTest, OutlineBracketsAndFacePop) {
  // Box (0.25, 0.3)-(0.5, 0.55) in texture coordinates: P from (0.5, 0.3) to (1.0, 0.55).
  facetest::gFaces.push_back({{0.25f, 0.3f, 0.5f, 0.55f}, {1.f, 1.f, 1.f, 0.f}, {}, {}});
  inst_->Set("Face_Pop", 1.f);
  auto px = Render();
  const float lw = 2 * kPx;
  // the outline runs inside the box, lw wide
  EXPECT_RGB_NEAR(At(px, 0.5f + 0.5f * lw, 0.42f), 255, 26, 26, 1);
  EXPECT_RGB_NEAR(At(px, 1.0f - 0.5f * lw, 0.42f), 255, 26, 26, 1);
  EXPECT_RGB_NEAR(At(px, 0.75f, 0.55f - 0.5f * lw), 255, 26, 26, 1);
  // brackets: 3 lw thick just outside each corner, arms 22 % of the shorter side (0.055)
  EXPECT_RGB_NEAR(At(px, 0.5f - 1.5f * lw, 0.3f + 0.04f), 255, 26, 26, 1);
  EXPECT_RGB_NEAR(At(px, 1.0f + 1.5f * lw, 0.55f - 0.04f), 255, 26, 26, 1);
  Rgba8 tinted = Duotone(128 / 255.f);
  EXPECT_RGB_NEAR(At(px, 0.5f - 1.5f * lw, 0.3f + 0.07f), tinted.r, tinted.g, tinted.b, 1.5) << "beyond the arm";
  EXPECT_RGB_NEAR(At(px, 0.5f - 4.5f * lw, 0.3f + 0.02f), tinted.r, tinted.g, tinted.b, 1.5) << "beyond the band";
  // inside: the face pop recolours the source, 0.75 grey + 0.25 light tint x (0.25 + L)
  float L = 128 / 255.f, k = 0.25f + L;
  EXPECT_RGB_NEAR(At(px, 0.75f, 0.42f), 255 * (0.75f * L + 0.25f * 216 / 255.f * k),
                  255 * (0.75f * L + 0.25f * 204 / 255.f * k), 255 * (0.75f * L + 0.25f * 204 / 255.f * k), 1.5);
}

TEST_F(OverlayDefaultPathTest, AlphaThresholdAndFaceCountBound) {
  facetest::gFaces.push_back({{0.25f, 0.3f, 0.5f, 0.55f}, {0.03f, 1.f, 1.f, 0.f}, {}, {}});
  auto px = Render();
  Rgba8 edge = At(px, 0.5f + kPx, 0.42f);
  EXPECT_GT(edge.r, Duotone(128 / 255.f).r + 2) << "the default path draws faces down to alpha 0.001";
  facetest::gFaces[0].info[0] = 0.0005f;
  px = Render();
  Rgba8 tinted = Duotone(128 / 255.f);
  EXPECT_RGB_NEAR(At(px, 0.5f + kPx, 0.42f), tinted.r, tinted.g, tinted.b, 1.5);

  // Only the first faceCount slots are faces: a live face in the slot after them is not drawn.
  facetest::gFaces = {{{0.25f, 0.3f, 0.5f, 0.55f}, {1.f, 1.f, 1.f, 0.f}, {}, {}},
                      {{0.625f, 0.3f, 0.75f, 0.55f}, {1.f, 2.f, 1.f, 0.f}, {}, {}}};  // P x 1.25 .. 1.5
  px = Render();
  EXPECT_GT(At(px, 1.25f + kPx, 0.42f).r, tinted.r + 2) << "both slots counted";
  facetest::gFaceCount = 1;
  px = Render();
  EXPECT_GT(At(px, 0.5f + kPx, 0.42f).r, tinted.r + 2) << "the first face is drawn";
  EXPECT_RGB_NEAR(At(px, 1.25f + kPx, 0.42f), tinted.r, tinted.g, tinted.b, 1.5) << "the slot past faceCount is not";
}

// The hex label's text is read back glyph by glyph: each 5 x 5 bitmap is sampled at the centres of
// its sub-cells and compared with the digit font.
TEST_F(OverlayDefaultPathTest, HexLabelReadsScrambledIdAndConfidence) {
  const int kHexGlyphs[16] = {15324974, 4591758,  31504927, 31496254, 19496002, 33060926, 15235630, 32540804,
                              15252014, 15252526, 15269425, 32045630, 16269839, 32032318, 33061407, 33061392};
  const float lw = 2 * kPx, lh = 16 * kPx * 2, cw = 0.62f * lh;  // lh: 0.16 of every box is smaller
  struct Case {
    float id, conf;
    int digits[6];       // four hex digits, then two confidence digits
    float bottom, top;   // the box's
    float l0y;           // the label's bottom: above the box where it fits under the top edge, else
                         // under the box, else against the top edge
  } cases[] = {
      {1, 1.0f, {0xB, 0xD, 0x2, 0x6, 9, 9}, 0.3f, 0.55f, 0.55f + 3 * lw},  // 40503 + 7919 = 0xBD26; 1.0 shows 99
      {0, 0.5f, {0x1, 0xE, 0xE, 0xF, 5, 0}, 0.3f, 0.55f, 0.55f + 3 * lw},
      {2, 0.07f, {0x5, 0xB, 0x5, 0xD, 0, 7}, 0.3f, 0.55f, 0.55f + 3 * lw},
      {1, 1.0f, {0xB, 0xD, 0x2, 0x6, 9, 9}, 0.6f, 0.97f, 0.6f - 3 * lw - lh},
      {1, 1.0f, {0xB, 0xD, 0x2, 0x6, 9, 9}, 0.02f, 0.98f, 1.f - lh},
  };
  inst_->Set("Labels", 1.f);
  inst_->Set("Label_Size", 2.f);
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "id " << c.id << ", box from " << c.bottom << " to " << c.top);
    facetest::gFaces = {{{0.25f, c.bottom, 0.5f, c.top}, {1.f, c.id, c.conf, 0.f}, {}, {}}};
    auto px = Render();
    const float l0x = 0.5f - 3 * lw, l0y = c.l0y;
    const int cells[6] = {0, 1, 2, 3, 5, 6};
    for (int k = 0; k < 6; ++k) {
      int bits = 0;
      for (int row = 0; row < 5; ++row)     // bitmap row, top first
        for (int col = 0; col < 5; ++col) {
          float lpx = cells[k] + (col + 0.5f) / 6.f, lpy = (5 - row + 0.5f) / 7.f;
          Rgba8 p = At(px, l0x + 0.3f * cw + lpx * cw, l0y + 0.08f * lh + lpy * 0.84f * lh);
          bool ink = p.r < 128;  // label text 0x140000 on the accent plate 0xff1a1a
          bits = bits * 2 + (ink ? 1 : 0);
        }
      EXPECT_EQ(bits, kHexGlyphs[c.digits[k]]) << "cell " << cells[k];
    }
    Rgba8 gap = At(px, l0x + 0.3f * cw + 4.5f * cw, l0y + 0.5f * lh);
    EXPECT_RGB_NEAR(gap, 255, 26, 26, 1) << "cell 4 is blank plate";
  }
}

TEST_F(OverlayDefaultPathTest, CrowdColorIsGreyWithOrangeFaces) {
  inst_->Set("Style", 1.f);
  inst_->Set("Face_Pop", 1.f);
  facetest::gFaces.push_back({{0.25f, 0.3f, 0.5f, 0.55f}, {1.f, 3.f, 0.9f, 0.f}, {}, {}});
  auto px = Render({200, 60, 30, 255});
  float L = (0.299f * 200 + 0.587f * 60 + 0.114f * 30) / 255.f;
  float grey = std::clamp((L - 0.5f) * 1.25f + 0.5f, 0.f, 1.f) * 255;
  EXPECT_RGB_NEAR(px[kW * 10 + 10], grey, grey, grey, 1.5);
  float k = 0.25f + 1.2f * L;
  Rgba8 in = At(px, 0.75f, 0.42f);
  EXPECT_NEAR(in.r, 0.35f * 200 + 0.65f * 255 * std::min(1.f, 1.0f * k), 1.5);
  EXPECT_NEAR(in.g, 0.35f * 60 + 0.65f * 255 * 0.42f * k, 1.5);
  EXPECT_NEAR(in.b, 0.35f * 30 + 0.65f * 255 * 0.12f * k, 1.5);
}

// Host values past an option's entries select its first entry (the option rule), so the shader only
// ever sees listed Styles and Palettes: Palette 9 draws "Surveillance Red", Style 11 "Surveillance".
TEST_F(OverlayDefaultPathTest, OptionValuesPastTheListSelectTheFirstEntry) {
  facetest::gFaces = {{{0.25f, 0.3f, 0.5f, 0.55f}, {1.f, 1.f, 1.f, 0.f}, {}, {}}};
  const auto red = Render({200, 60, 30, 255});
  inst_->Set("Palette", 3.f);
  const auto mono = Render({200, 60, 30, 255});
  EXPECT_NE(mono, red) << "Mono differs from Surveillance Red";
  inst_->Set("Palette", 9.f);
  EXPECT_EQ(Render({200, 60, 30, 255}), red);
  inst_->Set("Palette", 0.f);
  inst_->Set("Style", 1.f);  // Crowd Color: another picture
  EXPECT_NE(Render({200, 60, 30, 255}), red);
  inst_->Set("Style", 11.f);
  EXPECT_EQ(Render({200, 60, 30, 255}), red);
}

// The Eye Clone layout table: a fixed 40 x 24 float texture whatever the output size.
TEST_F(OverlayDefaultPathTest, PreTableIs40By24Float) {
  auto tables = [] {
    int found = 0;
    for (GLuint t = 1; t < 4096; ++t) {
      if (!glIsTexture(t)) continue;
      GLint w = 0, h = 0, format = 0;
      glBindTexture(GL_TEXTURE_2D, t);
      glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_WIDTH, &w);
      glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_HEIGHT, &h);
      glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_INTERNAL_FORMAT, &format);
      if (w == 40 && h == 24) found += format == GL_RGBA32F ? 1 : 100;
    }
    glBindTexture(GL_TEXTURE_2D, 0);
    return found;
  };
  Render();
  EXPECT_EQ(tables(), 1);
  gltest::OutputTarget big(1280, 720);
  big.Bind();
  testsupport::InProcessInstance other(1280, 720);
  ASSERT_TRUE(other.ok());
  gltest::InputTexture in(64, 36, gltest::Solid(64, 36, {90, 90, 90, 255}));
  big.Bind();
  ASSERT_TRUE(other.Process(in.desc(), big.fbo()));
  EXPECT_EQ(tables(), 2) << "one table per instance, the same size at 1280 x 720";
}

// The detector's down-scale program cannot be built: the instance is refused, and nothing of it
// (no worker thread, no GL object) is left behind.
using FaceInstantiationTest = testsupport::GLTest;
TEST_F(FaceInstantiationTest, ADownScaleProgramThatFailsRefusesTheInstanceAndLeavesNothing) {
  auto threads = [] {
    int n = 0;
    for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator("/proc/self/task")) ++n;
    return n;
  };
  gltest::OutputTarget out(64, 36);
  out.Bind();
  { testsupport::InProcessInstance warm(64, 36); }  // the process-wide caches (fonts, detector model) filled once
  const int before = threads();
  const gltest::NameCounts names = gltest::CountNames();
  ffglex::SetProgramFailureForTests(
      [](std::string_view, std::string_view fragment) { return fragment == shaders::file("pass/copy.glsl"); });
  {
    testsupport::InProcessInstance refused(64, 36);
    EXPECT_FALSE(refused.ok());
    EXPECT_EQ(threads(), before);
  }
  ffglex::SetProgramFailureForTests(nullptr);
  EXPECT_EQ(threads(), before);
  EXPECT_EQ(gltest::CountNames(), names);
  testsupport::InProcessInstance accepted(64, 36);
  EXPECT_TRUE(accepted.ok()) << "the next instance is made as usual";
}

}  // namespace
