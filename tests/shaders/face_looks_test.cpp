// The overlay's looks rendered on llvmpipe through the harness, where the face records, the clone
// layout table and every parameter are set directly: constants checked pixel by pixel.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "card_layout.h"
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

// The looks through the whole dispatch (one program, Style chosen by its uniform), on a picture
// with colour everywhere and the clone layout table in place.
class LookRulesTest : public FaceLooksTest {
 protected:
  static constexpr int kW = 320, kH = 180;
  static constexpr float kAspect = float(kW) / kH;

  static const Program& Dispatch() {
    static Program p = Build(-1);
    return p;
  }
  // One frame of `look` with `faces`; `setup` sets parameters after the defaults.
  static std::vector<float> Render(int look, const std::vector<FaceRec>& faces,
                                   const std::function<void(const Program&)>& setup = {}) {
    const Program& p = Dispatch();
    if (!p) return {};
    static Texture picture = Picture(), table = LayoutTable();
    picture.bind(0);
    table.bind(4);
    face_test::SetDefaults(p);
    p.set("Style", float(look));
    p.set("time", 2.25f);
    p.set("preTex", 4);
    if (setup) setup(p);
    SetFaces(p, faces);
    return glsl_test::Render(p, kW, kH).rgba;
  }
  static Texture LayoutTable() {
    Program pre = BuildChecked(face_test::FaceHeader() + fx::AssemblePreSource(face_test::Overlay()));
    pre.set("time", 2.25f);
    Pixels layout = glsl_test::Render(pre, 40, 24, kW, kH);
    return Texture(40, 24, layout.rgba);
  }
  static size_t Differ(const std::vector<float>& a, const std::vector<float>& b) {
    size_t n = 0;
    for (size_t i = 0; i < a.size() && i < b.size(); ++i) n += std::abs(a[i] - b[i]) > 1e-6f;
    return n;
  }
};

// The default path (Surveillance, Crowd Color) skips a face at alpha 0.001 or less, every other look
// one below 0.05: such a face leaves the frame exactly as no face does, and one just above draws.
TEST_F(LookRulesTest, EveryLookSkipsFacesBelowItsAlphaFloor) {
  for (int look = 0; look < 11; ++look) {
    SCOPED_TRACE(testing::Message() << "look " << look);
    auto face = [](float alpha) {
      FaceRec f = FaceAt(0.3f, 0.25f, 0.3f, 0.5f, 3);
      f.info[0] = alpha;
      return f;
    };
    const bool defaultPath = look <= 1;
    const float skipped = defaultPath ? 0.001f : 0.0499f, drawn = defaultPath ? 0.0011f : 0.05f;
    const std::vector<float> none = Render(look, {});
    ASSERT_FALSE(none.empty());
    EXPECT_EQ(Differ(none, Render(look, {face(skipped)})), 0u) << "alpha " << skipped;
    EXPECT_GT(Differ(none, Render(look, {face(drawn)})), 0u) << "alpha " << drawn;
  }
}

// A Face Card without this frame's font labels has no header and no rule under it: the card is the
// card of Labels off. With the labels it has both.
TEST_F(LookRulesTest, FaceCardWithoutFontLabelsHasNoHeader) {
  const std::vector<FaceRec> faces = {FaceAt(0.4f, 0.3f, 0.15f, 0.3f, 3)};
  Texture atlas(2, 1, {1, 1, 1, 1, 0, 0, 0, 0});
  atlas.bind(7);
  auto labels = [](bool on, bool font) {
    return [on, font](const Program& p) {
      p.set("Labels", on ? 1 : 0);
      p.set("fontLabels", font ? 1.f : 0.f);
      p.set("labelTex", 7);
      p.set4v("labelUV", std::vector<float>(24 * 4, 0.f));
    };
  };
  const std::vector<float> off = Render(10, faces, labels(false, false));
  ASSERT_FALSE(off.empty());
  EXPECT_EQ(Differ(off, Render(10, faces, labels(true, false))), 0u);
  EXPECT_GT(Differ(off, Render(10, faces, labels(true, true))), 0u);
}

// Feature Hack with Labels off draws no tag boxes, tags, corner brackets (all coloured) or landmark
// dots (white): on a grey picture no pixel has colour or is near white; with Labels on both show.
TEST_F(LookRulesTest, FeatureHackWithoutLabelsDrawsNoTags) {
  const std::vector<FaceRec> faces = {FaceAt(0.3f, 0.2f, 0.3f, 0.6f, 3)};
  Texture grey(1, 1, {0.5f, 0.5f, 0.5f, 1});
  for (bool labels : {false, true}) {
    SCOPED_TRACE(labels ? "Labels on" : "Labels off");
    const std::vector<float> px = Render(8, faces, [&](const Program& p) {
      grey.bind(0);
      p.set("Labels", labels ? 1 : 0);
      p.set("Slices", 0.f);
      p.set("Grain", 0.f);
      p.set("Tint", 0.f);
    });
    ASSERT_FALSE(px.empty());
    int coloured = 0, white = 0;
    for (size_t i = 0; i < px.size(); i += 4) {
      const float lo = std::min({px[i], px[i + 1], px[i + 2]}), hi = std::max({px[i], px[i + 1], px[i + 2]});
      coloured += hi - lo > 0.2f;
      white += lo > 0.8f;
    }
    if (labels) {
      EXPECT_GT(coloured, 100);
      EXPECT_GE(white, 3) << "landmark dots, a pixel or two each at this size";
    } else {
      EXPECT_EQ(coloured, 0);
      EXPECT_EQ(white, 0);
    }
  }
}

// Slices between 0 and 1 cut that share of the faces (those whose half-second hash is below it):
// more faces at 0.75 than at 0.25, every face cut at 0.25 also cut at 0.75, and all at 1.
TEST_F(LookRulesTest, FeatureHackSlicesAShareOfTheFaces) {
  constexpr int kCols = 6, kRows = 4;
  std::vector<FaceRec> faces;
  for (int k = 0; k < kCols * kRows; ++k) {
    const float w = 0.5f / kCols, h = 0.5f / kRows;
    faces.push_back(FaceAt((k % kCols + 0.25f) / kCols, (k / kCols + 0.25f) / kRows, w, h, float(k + 1)));
  }
  auto render = [&](float slices) {
    return Render(8, faces, [slices](const Program& p) {
      p.set("Slices", slices);
      p.set("Jaw", 0.f);
    });
  };
  const std::vector<float> uncut = render(0);
  ASSERT_FALSE(uncut.empty());
  auto cutFaces = [&](float slices) {
    const std::vector<float> px = render(slices);
    std::vector<bool> cut(faces.size());
    for (size_t k = 0; k < faces.size(); ++k) {
      const auto& b = faces[k].box;
      for (int y = int(b[1] * kH); y < int(b[3] * kH) && !cut[k]; ++y)
        for (int x = int(b[0] * kW); x < int(b[2] * kW) && !cut[k]; ++x)
          for (int c = 0; c < 4; ++c) cut[k] = cut[k] || px[(size_t(y) * kW + x) * 4 + c] != uncut[(size_t(y) * kW + x) * 4 + c];
    }
    return cut;
  };
  const std::vector<bool> quarter = cutFaces(0.25f), threeQuarters = cutFaces(0.75f), all = cutFaces(1.f);
  int nQuarter = 0, nThree = 0;
  for (size_t k = 0; k < faces.size(); ++k) {
    nQuarter += quarter[k], nThree += threeQuarters[k];
    EXPECT_TRUE(!quarter[k] || threeQuarters[k]) << "face " << k;
    EXPECT_TRUE(all[k]) << "face " << k;
  }
  EXPECT_GT(nQuarter, 0);
  EXPECT_LT(nQuarter, nThree);
  EXPECT_LT(nThree, int(faces.size()));
}

// Two faces whose cards overlap: the CPU layout slides them apart and the shader draws each card
// where the layout put it, cw = 2.15 max(face width, 0.8 face height) wide and cw / Card_Aspect
// high, 0.11 of its height above the face centre, turned by the eyes' roll times Card_Tilt, and
// showing its face magnified Card_Zoom times about the face centre, moved with the card.
TEST_F(LookRulesTest, FaceCardsStandWhereTheLayoutPutsThem) {
  const float kPx = 1.f / kH;
  // padded boxes in texture coordinates; face B's eyes rise to the right
  std::vector<FaceRec> faces = {FaceAt(0.25f, 0.3f, 0.1f, 0.3f, 3), FaceAt(0.36f, 0.32f, 0.1f, 0.3f, 8)};
  faces[1].eyes = {0.38f, 0.5f, 0.44f, 0.53f};
  face::FaceArrays arrays;
  arrays.count = 2;
  for (int j = 0; j < 2; ++j) {
    std::copy_n(faces[size_t(j)].box.data(), 4, &arrays.box[4 * j]);
    std::copy_n(faces[size_t(j)].info.data(), 4, &arrays.info[4 * j]);
    arrays.ids[j] = int(faces[size_t(j)].info[1]);
  }
  face::CardLayout layout;
  face::CardSettings settings;
  settings.aspect = kAspect;
  for (int frame = 0; frame < 60; ++frame) layout.Update(true, settings, arrays);  // eased to rest
  ASSERT_LT(arrays.cardOff[0], -0.05f);
  ASSERT_GT(arrays.cardOff[2], 0.05f);

  // grey, with a white block of 6 x 6 pixels on face A's centre (0.3, 0.45)
  std::vector<float> picture;
  for (int y = 0; y < kH; ++y)
    for (int x = 0; x < kW; ++x) {
      const float v = x >= 93 && x < 99 && y >= 78 && y < 84 ? 1.f : 0.5f;
      picture.insert(picture.end(), {v, v, v, 1});
    }
  Texture source(kW, kH, picture);
  const std::vector<float> px = Render(10, faces, [&](const Program& p) {
    source.bind(0);
    for (auto [name, v] : {std::pair{"Background", 0.f}, {"Tint", 0.f}, {"Face_Pop", 0.f}, {"Scanlines", 0.f},
                           {"Grain", 0.f}, {"Card_Tilt", 1.f}, {"Card_Zoom", 2.f}, {"Line_Width", 1.f}})
      p.set(name, v);
    p.set("Labels", 0);
    p.set2v("cardOff", std::vector<float>(arrays.cardOff, arrays.cardOff + 2 * face::kMaxFaces));
  });
  ASSERT_FALSE(px.empty());

  struct Card {
    float cx, cy, hw, hh, roll;
  } cards[2];
  for (int j = 0; j < 2; ++j) {
    const auto& b = faces[size_t(j)].box;
    const float fw = (b[2] - b[0]) * kAspect / 1.25f, fh = (b[3] - b[1]) / 1.25f;  // Box_Pad 0.25
    const float cw = std::max(fw, 0.8f * fh) * 2.15f, ch = cw / 0.72f;
    const auto& e = faces[size_t(j)].eyes;
    const float roll = std::clamp(std::atan2((e[3] - e[1]), (e[2] - e[0]) * kAspect), -0.6f, 0.6f);
    cards[j] = {(b[0] + b[2]) / 2 * kAspect + arrays.cardOff[2 * j], (b[1] + b[3]) / 2 + 0.11f * ch, cw / 2, ch / 2, roll};
  }
  EXPECT_GE(cards[1].cx - cards[1].hw, cards[0].cx + cards[0].hw) << "side by side, not overlapping";
  // signed distance from a card's edge, in pixels (negative inside)
  auto edgeDistance = [&](const Card& c, float x, float y) {
    const float dx = x - c.cx, dy = y - c.cy, cs = std::cos(c.roll), sn = std::sin(c.roll);
    const float qx = cs * dx + sn * dy, qy = -sn * dx + cs * dy;
    return std::max(std::abs(qx) - c.hw, std::abs(qy) - c.hh) / kPx;
  };
  int wrong = 0, white = 0;
  double whiteX = 0, whiteY = 0;
  for (int y = 0; y < kH; ++y)
    for (int x = 0; x < kW; ++x) {
      const float Px = (x + 0.5f) * kPx, Py = (y + 0.5f) * kPx;
      const float d = std::min(edgeDistance(cards[0], Px, Py), edgeDistance(cards[1], Px, Py));
      const float* q = &px[(size_t(y) * kW + x) * 4];
      if (d < -2) wrong += q[3] < 0.999f;  // inside a card: opaque
      if (d > 4) wrong += q[3] > 0.f;      // beyond the frame: the transparent background
      if (q[0] > 0.9f && q[1] > 0.9f) ++white, whiteX += x + 0.5, whiteY += y + 0.5;
    }
  EXPECT_EQ(wrong, 0) << "pixels on the wrong side of a card's edge";
  // the block, twice its size, at face A's centre moved with card A
  EXPECT_NEAR(white, 12 * 12, 30);
  ASSERT_GT(white, 0);
  EXPECT_NEAR(whiteX / white * kPx, 0.3f * kAspect + arrays.cardOff[0], 1.5f * kPx);
  EXPECT_NEAR(whiteY / white * kPx, 0.45f, 1.5f * kPx);
}

}  // namespace
