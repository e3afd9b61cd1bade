// The overlay's looks rendered on llvmpipe through the harness, where the face records, the clone
// layout table and every parameter are set directly: constants checked pixel by pixel.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <string>
#include <vector>

#include "face_shader.h"
#include "glsl_harness.h"

namespace {

using glsl_test::Pixels;
using glsl_test::Program;
using glsl_test::Texture;

struct FaceRec {
  std::array<float, 4> box, info, eyes, nm;
};

void SetFaces(const Program& p, const std::vector<FaceRec>& faces) {
  std::vector<float> box(24 * 4), info(box.size()), eyes(box.size()), nm(box.size());
  for (size_t i = 0; i < faces.size(); ++i)
    for (int c = 0; c < 4; ++c) {
      box[4 * i + c] = faces[i].box[c];
      info[4 * i + c] = faces[i].info[c];
      eyes[4 * i + c] = faces[i].eyes[c];
      nm[4 * i + c] = faces[i].nm[c];
    }
  p.set4v("faceBox", box);
  p.set4v("faceInfo", info);
  p.set4v("faceEyes", eyes);
  p.set4v("faceNM", nm);
  p.set("faceCount", int(faces.size()));
}

// A face in texture coordinates: box corner (x, y) and size (w, h), eyes, nose and mouth at their
// usual places in the box.
FaceRec FaceAt(float x, float y, float w, float h, float id = 0) {
  return {{x, y, x + w, y + h},
          {1, id, 0.9f, 2},
          {x + 0.32f * w, y + 0.62f * h, x + 0.68f * w, y + 0.62f * h},
          {x + 0.5f * w, y + 0.45f * h, x + 0.5f * w, y + 0.27f * h}};
}

class FaceLooksTest : public glsl_test::GlTest {
 protected:
  static Program Build(int look) { return BuildChecked(face_test::MainProgramText(look)); }

  // A picture with colour everywhere (so sampling from the wrong place shows) on unit 0.
  static Texture Picture() {
    std::vector<float> px;
    for (int y = 0; y < 8; ++y)
      for (int x = 0; x < 8; ++x) px.insert(px.end(), {x / 7.f, y / 7.f, float((x + y) % 3) / 2.f, 1.f});
    return Texture(8, 8, px);
  }
};

TEST_F(FaceLooksTest, EachLookProgramDrawsWhatTheFullDispatchDraws) {
  constexpr int kW = 192, kH = 108;
  Program pre = BuildChecked(face_test::FaceHeader() + fx::AssemblePreSource(face_test::Overlay()));
  ASSERT_TRUE(pre);
  pre.set("Clone_Rate", 1.5f);
  pre.set("time", 2.25f);
  Pixels layout = glsl_test::Render(pre, 40, 24, kW, kH);
  Texture table(40, 24, layout.rgba), picture = Picture();
  table.bind(4);
  picture.bind(0);
  Program full = Build(-1);
  ASSERT_TRUE(full);
  for (int look = 0; look < 11; ++look) {
    Program one = Build(look);
    ASSERT_TRUE(one) << "look " << look;
    std::vector<float> pictures[2];
    for (int k = 0; k < 2; ++k) {
      const Program& p = k ? one : full;
      face_test::SetDefaults(p);
      p.set("Style", float(look));
      p.set("time", 2.25f);
      p.set("preTex", 4);
      SetFaces(p, {FaceAt(0.2f, 0.25f, 0.25f, 0.5f, 3), FaceAt(0.6f, 0.3f, 0.15f, 0.3f, 8)});
      pictures[k] = glsl_test::Render(p, kW, kH).rgba;
    }
    float worst = 0;
    size_t differ = 0;
    for (size_t i = 0; i < pictures[0].size(); ++i) {
      float d = std::abs(pictures[0][i] - pictures[1][i]);
      worst = std::max(worst, d);
      differ += d > 0;
    }
    // the same picture; the compiler may round a last bit differently once the dispatch folds away
    EXPECT_LE(worst, 1e-6f) << "look " << look << ": " << differ << " channels differ";
  }
}

// Eye Band: nine stripes from the bottom in the colours 0 0 1 2 3 3 4 5 5 of the table, each
// brightest in its middle and flickering with time.
TEST_F(FaceLooksTest, EyeBandStripesTakeTheirTableColours) {
  constexpr int kW = 320, kH = 180;
  const float ebc[6][3] = {{1.000f, 0.257f, 0.317f}, {0.419f, 0.383f, 0.962f}, {0.999f, 0.449f, 0.933f},
                           {0.397f, 0.775f, 1.000f}, {0.135f, 1.000f, 1.000f}, {1.000f, 0.121f, 1.000f}};
  const int stripeColour[9] = {0, 0, 1, 2, 3, 3, 4, 5, 5};
  Program p = Build(5);
  ASSERT_TRUE(p);
  Texture grey(1, 1, {0.5f, 0.5f, 0.5f, 1});
  grey.bind(0);
  face_test::SetDefaults(p);
  const float time = 0.3f;
  p.set("time", time);
  // eyes level at P (0.711, 0.5) and (1.067, 0.5): the band is 0.427 high around y = 0.5
  SetFaces(p, {{{0.3f, 0.2f, 0.7f, 0.8f}, {1, 0, 0.9f, 1}, {0.4f, 0.5f, 0.6f, 0.5f}, {0.5f, 0.4f, 0.5f, 0.3f}}});
  Pixels px = glsl_test::Render(p, kW, kH);
  const float aspect = float(kW) / kH, ed = 0.2f * aspect, under = 0.5f * 0.4f;
  int seen[9] = {};
  for (int y = 0; y < kH; ++y) {
    double sy = ((y + 0.5) / kH - 0.5) / (0.6 * ed) * 0.5 + 0.5;
    if (sy < 0 || sy >= 1) {
      auto got = px.at(160, y);
      EXPECT_NEAR(got[0], under, 1e-5f) << "outside the band at row " << y;
      continue;
    }
    double fr = 9 * sy - std::floor(9 * sy);
    if (fr < 0.1 || fr > 0.9) continue;  // stripe borders
    int n = int(std::floor(9 * sy));
    double t = std::clamp(std::abs(fr - 0.5) / 0.45, 0.0, 1.0);
    double core = 1 - t * t * (3 - 2 * t);
    double flick = 0.85 + 0.15 * std::sin(20 * time + 3 * (n * 7.0 / 9.0));
    double a = 0.75 + 0.25 * core;
    auto got = px.at(160, y);  // on the band's centre line, where it does not streak
    for (int c = 0; c < 3; ++c) {
      double col = ebc[stripeColour[n]][c] * (0.6 + 0.8 * core) * flick + 0.5 * std::pow(core, 6);
      EXPECT_NEAR(got[c], std::min(1.0, col * a + under * (1 - a)), 2e-3) << "stripe " << n << " row " << y << " channel " << c;
    }
    ++seen[n];
  }
  for (int n = 0; n < 9; ++n) EXPECT_GT(seen[n], 0) << "stripe " << n << " was not sampled";
}

const int kHexGlyphs[16] = {15324974, 4591758,  31504927, 31496254, 19496002, 33060926, 15235630, 32540804,
                            15252014, 15252526, 15269425, 32045630, 16269839, 32032318, 33061407, 33061392};

// Eye Clone with a hand-made layout table: clone k of face 0 sits on an 8 x 5 grid, so its number
// can be read back glyph by glyph.
class EyeCloneTest : public FaceLooksTest {
 protected:
  static constexpr int kW = 1280, kH = 720;
  static constexpr float kAspect = float(kW) / kH, kScale = 0.8f, kPx = 1.f / kH;
  static std::array<float, 2> CloneCentre(int k) { return {(k % 8 + 0.5f) * kAspect / 8, (k / 8 + 0.5f) / 5}; }

  Pixels Render(float clones, std::array<float, 4> eyes) {
    static Program p = Build(2);
    if (!p) return {};
    std::vector<float> table(40 * 24 * 4, 0.f);
    for (int k = 0; k < 40; ++k) {
      auto c = CloneCentre(k);
      std::copy_n(std::array<float, 4>{c[0], c[1], kScale, 0.2f}.data(), 4, &table[4 * k]);
    }
    Texture layout(40, 24, table), grey(1, 1, {0.5f, 0.5f, 0.5f, 1});
    layout.bind(4);
    grey.bind(0);
    face_test::SetDefaults(p);
    p.set("Grain", 0.f);
    p.set("Clones", clones);
    p.set("Label_Size", 2.f);
    p.set("preTex", 4);
    SetFaces(p, {{{0.3f, 0.2f, 0.7f, 0.8f}, {1, 0, 0.9f, 1}, eyes, {0.5f, 0.4f, 0.5f, 0.3f}}});
    return glsl_test::Render(p, kW, kH);
  }
  static bool Green(const Pixels& px, float x, float y) {
    auto c = px.at(int(x / kPx), int(y / kPx));
    return c[0] < 0.3f && c[1] > 0.95f && c[2] < 0.4f;
  }
  // The two digits of clone k, read as 5 x 5 bitmaps (-1 when nothing is drawn there).
  static std::array<int, 2> Number(const Pixels& px, int k, float eyeDistance) {
    auto c = CloneCentre(k);
    float bhx = 0.42f * eyeDistance * kScale, bhy = 0.26f * eyeDistance * kScale;
    float l0x = c[0] + bhx - 32 * kPx, l0y = c[1] + bhy - 22 * kPx;
    std::array<int, 2> digits{};
    for (int cell = 0; cell < 2; ++cell) {
      int bits = 0;
      for (int row = 0; row < 5; ++row)
        for (int col = 0; col < 5; ++col) {
          float lx = cell + (col + 0.5f) / 6, ly = (5 - row + 0.5f) / 7;
          bits = bits * 2 + Green(px, l0x + lx * 14 * kPx, l0y + ly * 20 * kPx);
        }
      digits[cell] = -1;
      for (int g = 0; g < 16; ++g)
        if (kHexGlyphs[g] == bits) digits[cell] = g;
    }
    return digits;
  }
};

TEST_F(EyeCloneTest, ClonesAreNumberedFrom01UpToTheirCount) {
  const std::array<float, 4> eyes = {0.45f, 0.5f, 0.55f, 0.5f};
  const float ed = 0.1f * kAspect;
  for (float clones : {40.f, 34.f}) {
    Pixels px = Render(clones, eyes);
    ASSERT_EQ(px.w, kW);
    for (int k = 0; k < 40; ++k) {
      auto number = Number(px, k, ed);
      if (k < int(clones)) {
        EXPECT_EQ(number[0], (k + 1) / 10) << "tens of clone " << k + 1 << " of " << clones;
        EXPECT_EQ(number[1], (k + 1) % 10) << "units of clone " << k + 1 << " of " << clones;
      } else {
        EXPECT_FALSE(Green(px, CloneCentre(k)[0] + 0.42f * ed * kScale, CloneCentre(k)[1])) << "clone " << k + 1;
      }
    }
  }
}

TEST_F(EyeCloneTest, NoClonesLeavesTheBoxesAroundTheRealEyes) {
  const float ed = 0.1f * kAspect;
  Pixels px = Render(0, {0.45f, 0.5f, 0.55f, 0.5f});
  ASSERT_EQ(px.w, kW);
  for (int k = 0; k < 40; ++k) {
    auto c = CloneCentre(k);
    EXPECT_FALSE(Green(px, c[0] + 0.42f * ed * kScale, c[1])) << "clone " << k + 1;
  }
  const float e1x = 0.45f * kAspect;
  EXPECT_TRUE(Green(px, e1x - 0.42f * ed, 0.5f)) << "left side of the eye box";
  EXPECT_TRUE(Green(px, e1x, 0.5f + 0.26f * ed)) << "top of the eye box";
  EXPECT_FALSE(Green(px, e1x, 0.5f)) << "the box is open";
}

TEST_F(EyeCloneTest, EyesThatCoincideKeepAMinimumBox) {
  Pixels px = Render(0, {0.5f, 0.5f, 0.5f, 0.5f});
  ASSERT_EQ(px.w, kW);
  const float ex = 0.5f * kAspect, crx = 0.42f * 0.01f;  // the eye distance is held at 0.01
  EXPECT_TRUE(Green(px, ex + crx, 0.5f));
  EXPECT_TRUE(Green(px, ex - crx, 0.5f));
  EXPECT_FALSE(Green(px, ex + crx + 4 * kPx, 0.5f));
}

}  // namespace
