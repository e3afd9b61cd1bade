// The face overlay shader, assembled as the plug-in assembles it and rendered on llvmpipe.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <set>
#include <string>
#include <vector>

#include "face_shader.h"
#include "glsl_harness.h"
#include "shaders_embedded.h"

namespace {

using glsl_test::Pixels;
using glsl_test::Program;
using glsl_test::Texture;
using Rgb = std::array<float, 3>;

using face_test::FaceFlags;
using face_test::FaceHeader;
using face_test::Overlay;

Rgb Hex(int h) { return {((h >> 16) & 255) / 255.0f, ((h >> 8) & 255) / 255.0f, (h & 255) / 255.0f}; }
Rgb Mix(Rgb a, Rgb b, float t) { return {a[0] + (b[0] - a[0]) * t, a[1] + (b[1] - a[1]) * t, a[2] + (b[2] - a[2]) * t}; }
Rgb Scale(Rgb a, float s) { return {a[0] * s, a[1] * s, a[2] * s}; }

void ExpectRgb(const Pixels& px, int x, int y, Rgb want, const std::string& what) {
  auto got = px.at(x, y);
  for (int c = 0; c < 3; ++c)
    EXPECT_NEAR(got[c], want[c], 2e-5f) << what << " at (" << x << ", " << y << ") channel " << c;
}

class FaceOverlayTest : public glsl_test::GlTest {
 protected:
  static Program BuildText(const std::string& text) { return BuildChecked(FaceHeader() + text); }
};

TEST_F(FaceOverlayTest, AssembledProgramsCompileAndLink) {
  EXPECT_FALSE(FaceFlags().genericInertia) << "the overlay must mention inertia";
  EXPECT_TRUE(BuildText(fx::AssembleMainSource(Overlay(), FaceFlags())));
  EXPECT_TRUE(BuildText(fx::AssembleMainSource(Overlay(), {true, true, true, true})));
  EXPECT_TRUE(BuildText(fx::AssemblePreSource(Overlay())));
  // The face effect runs no state pass and so defines no fxState; the state text must still hold
  // the overlay once an fxState exists.
  EXPECT_TRUE(BuildText(fx::AssembleStateSource(std::string(Overlay()) + "vec4 fxState( vec2 uv ) { return stateAt( uv ); }\n")));
}

// A 400 x 300 picture of mid grey with one face box from (0.3, 0.2) to (0.6, 0.6) in texture
// coordinates, i.e. P-space (0.4, 0.2) to (0.8, 0.6); one pixel is 1/300.
class DefaultPathTest : public FaceOverlayTest {
 protected:
  static constexpr int kW = 400, kH = 300;
  // With fontLabels the label atlas on unit 7 is 2 x 1 texels: ink on the left, none on the right.
  static Pixels RenderOneFace(float style, float palette, bool fontLabels = false,
                              std::vector<float> labelUV = {0, 0, 1, 1}) {
    static Program p = BuildText(fx::AssembleMainSource(Overlay(), FaceFlags()));  // compiled once
    if (!p) return {};
    Texture grey(1, 1, {0.5f, 0.5f, 0.5f, 1});
    grey.bind(0);
    p.set("Style", style);
    p.set("Palette", palette);
    p.set("Tint", 1.0f);
    p.set("Face_Pop", 0.5f);
    p.set("Line_Width", 2.0f);
    p.set("Labels", 1);
    p.set("Label_Size", 3.0f);
    p.set("Scanlines", 0.4f);
    p.set("faceCount", 1);
    p.set4v("faceBox", {0.3f, 0.2f, 0.6f, 0.6f});
    p.set4v("faceInfo", {1.0f, 1.0f, 0.5f, 0.0f});  // alpha 1, id 1, confidence 0.5, age 0
    p.set("fontLabels", fontLabels ? 1.0f : 0.0f);
    p.set("labelTex", 7);
    p.set4v("labelUV", labelUV);  // by default the whole atlas: aspect 1024 / 1152
    Texture atlas(2, 1, {1, 1, 1, 1, 0, 0, 0, 0});
    atlas.bind(7);
    return glsl_test::Render(p, kW, kH);
  }
};

TEST_F(DefaultPathTest, DuotoneBoxBracketsFacePopAndScanlines) {
  Pixels px = RenderOneFace(0, 0);
  ASSERT_EQ(px.w, kW);
  const Rgb dark = Hex(0x080606), light = Hex(0xd8cccc), accent = Hex(0xff1a1a);
  const Rgb tinted = Mix(dark, light, 0.55f);  // 1.1 x luma 0.5
  const Rgb pop = Mix({0.5f, 0.5f, 0.5f}, Scale(light, 0.75f), 0.25f);
  const Rgb inside = Mix(tinted, pop, 0.5f);
  ExpectRgb(px, 10, 10, tinted, "background");
  ExpectRgb(px, 10, 11, Scale(tinted, 0.9f), "background on a scanline row");
  ExpectRgb(px, 180, 120, inside, "face pop inside the box");
  ExpectRgb(px, 180, 121, Scale(inside, 0.9f), "face pop on a scanline row");
  ExpectRgb(px, 120, 120, accent, "left outline");
  ExpectRgb(px, 239, 120, accent, "right outline");
  ExpectRgb(px, 123, 120, inside, "just inside the outline");
  ExpectRgb(px, 119, 120, tinted, "left of the box, between the brackets");
  ExpectRgb(px, 119, 61, accent, "bottom-left bracket, vertical arm");
  ExpectRgb(px, 114, 60, accent, "bottom-left bracket, 3 line widths out");
  ExpectRgb(px, 113, 60, tinted, "beyond the bracket");
  ExpectRgb(px, 130, 58, accent, "bottom-left bracket, horizontal arm");
  ExpectRgb(px, 160, 58, tinted, "past the bracket arm (22 % of the side)");
}

// Hand-drawn 5 x 5 digits, top row first.
const char* kDigitB[5] = {"####.", "#...#", "####.", "#...#", "####."};
const char* kDigitD[5] = {"####.", "#...#", "#...#", "#...#", "####."};
const char* kDigit2[5] = {"####.", "....#", ".###.", "#....", "#####"};
const char* kDigit6[5] = {".###.", "#....", "####.", "#...#", ".###."};
const char* kDigit5[5] = {"#####", "#....", "####.", "....#", "####."};
const char* kDigit0[5] = {".###.", "#..##", "#.#.#", "##..#", ".###."};

TEST_F(DefaultPathTest, HexLabelReadsScrambledIdAndConfidence) {
  Pixels px = RenderOneFace(0, 0);
  ASSERT_EQ(px.w, kW);
  const Rgb accent = Hex(0xff1a1a), ink = Hex(0x140000);
  // id 1 -> 40503 + 7919 = 0xBD26; confidence 0.5 -> "50"; cell 4 is the gap
  const char* const* cells[7] = {kDigitB, kDigitD, kDigit2, kDigit6, nullptr, kDigit5, kDigit0};
  const float lw = 2.0f / kH, lh = 0.16f, cw = 0.62f * lh;  // lh = 16 px x Label_Size 3
  const float l0x = 0.4f - 3 * lw, l0y = 0.6f + 3 * lw;
  for (int ci = 0; ci < 7; ++ci)
    for (int r = 0; r < 7; ++r)      // sub-cell rows from the bottom; 0 and 6 are the gap
      for (int c = 0; c < 6; ++c) {  // sub-cell columns; 5 is the gap
        float lpx = ci + (c + 0.5f) / 6, lpy = (r + 0.5f) / 7;
        int x = int((l0x + 0.3f * cw + lpx * cw) * kH), y = int((l0y + 0.08f * lh + lpy * 0.84f * lh) * kH);
        bool on = cells[ci] && c < 5 && r >= 1 && r <= 5 && cells[ci][5 - r][c] == '#';
        ExpectRgb(px, x, y, on ? ink : accent,
                  "cell " + std::to_string(ci) + " column " + std::to_string(c) + " row " + std::to_string(r));
      }
}

TEST_F(DefaultPathTest, FontLabelBarSitsCentredAboveTheBox) {
  Pixels px = RenderOneFace(0, 0, true);
  ASSERT_EQ(px.w, kW);
  const Rgb tinted = Mix(Hex(0x080606), Hex(0xd8cccc), 0.55f), accent = Hex(0xff1a1a), ink = Hex(0x140000);
  // label height 0.16, text width 0.16 x 1024 / 1152, bar half a height wider; centred on the
  // box's x (0.6) at 3 line widths + 0.62 heights above its top: x 0.489..0.711, y 0.639..0.799
  ExpectRgb(px, 165, 215, ink, "left half of the text");
  ExpectRgb(px, 195, 215, accent, "right half of the text (no ink in the atlas)");
  ExpectRgb(px, 150, 215, accent, "bar margin left of the text");
  ExpectRgb(px, 210, 195, accent, "bar margin right of the text");
  ExpectRgb(px, 143, 214, tinted, "left of the bar");
  ExpectRgb(px, 165, 244, tinted, "above the bar");
  ExpectRgb(px, 165, 186, tinted, "between box and bar");
}

// A label narrower than half its height is drawn half its height wide: the bar, half a height more,
// is one height (0.16) wide, x 0.52..0.68, where the label's own width would give 0.553..0.647.
TEST_F(DefaultPathTest, ANarrowFontLabelKeepsAMinimumWidth) {
  Pixels px = RenderOneFace(0, 0, true, {0, 0, 0.1f, 1});
  ASSERT_EQ(px.w, kW);
  const Rgb tinted = Mix(Hex(0x080606), Hex(0xd8cccc), 0.55f), accent = Hex(0xff1a1a), ink = Hex(0x140000);
  ExpectRgb(px, 180, 215, ink, "the text, stretched to 0.56..0.64");
  ExpectRgb(px, 160, 215, accent, "bar left of the text");
  ExpectRgb(px, 201, 215, accent, "bar right of the text");
  ExpectRgb(px, 154, 214, tinted, "left of the bar");
  ExpectRgb(px, 206, 214, tinted, "right of the bar");
}

TEST_F(DefaultPathTest, StyleAndPaletteOutsideTheirListsClamp) {
  const Rgb grey = {0.5f, 0.5f, 0.5f};
  struct Case {
    float style, palette;
    Rgb background;
  } cases[] = {
      {1, 0, grey},                                                  // Crowd Color: grey
      {12, 0, Mix(Hex(0x080606), Hex(0xd8cccc), 0.55f)},             // unknown style: Surveillance
      {-3, 1, Mix(Hex(0x001405), Hex(0x6aff8a), 0.55f)},
      {0, 7, Mix(Hex(0x0a0a0a), Hex(0xf0f0f0), 0.55f)},              // palette clamps to Mono
      {0, -2, Mix(Hex(0x080606), Hex(0xd8cccc), 0.55f)},             // and to Surveillance Red
  };
  for (const auto& c : cases) {
    Pixels px = RenderOneFace(c.style, c.palette);
    ASSERT_EQ(px.w, kW);
    ExpectRgb(px, 10, 10, c.background, "Style " + std::to_string(c.style) + " Palette " + std::to_string(c.palette));
  }
}

// Library functions of the overlay, called from a test main.
TEST_F(FaceOverlayTest, GlyphAndPaletteAccessors) {
  std::string overlay(Overlay());
  overlay.replace(overlay.find("void main()"), 11, "void overlayMain()");
  const char* body =
      "uniform int mode;\n"
      "const ivec2 spCase[4] = ivec2[4]( ivec2( -3, 2 ), ivec2( 7, 9 ), ivec2( 1, 1 ), ivec2( 2, -1 ) );\n"
      "const int glyphCase[4] = int[4]( 1, 15, -3, 20 );\n"
      "void main()\n{\n"
      "    ivec2 p = ivec2( gl_FragCoord.xy );\n"
      "    if( mode == 0 ) fragColor = vec4( sp( spCase[ p.x ].x, spCase[ p.x ].y ), 1.0 );\n"
      "    else fragColor = vec4( glyph( ( vec2( p % ivec2( 6, 7 ) ) + 0.5 ) / vec2( 6.0, 7.0 ), glyphCase[ p.x / 6 ] ) );\n"
      "}\n";
  // the wrapper declares the undisplaced coordinate the Face Card path reads
  Program p = BuildChecked(glsl_test::LibraryProgramText(FaceHeader(), "vec2 fxUV0;\n" + overlay + body));
  ASSERT_TRUE(p);

  p.set("mode", 0);
  Pixels pal = glsl_test::Render(p, 4, 1);
  const int want[4] = {0xff1a1a, 0x0a0a0a, 0x6aff8a, 0x00101a};
  for (int k = 0; k < 4; ++k) ExpectRgb(pal, k, 0, Hex(want[k]), "sp case " + std::to_string(k));

  p.set("mode", 1);
  Pixels gl = glsl_test::Render(p, 24, 7);
  const char* one[5] = {"..#..", ".##..", "..#..", "..#..", ".###."};
  const char* f[5] = {"#####", "#....", "####.", "#....", "#...."};
  const char* const* glyphs[4] = {one, f, kDigit0, f};  // -3 clamps to 0, 20 to F
  for (int g = 0; g < 4; ++g)
    for (int r = 0; r < 7; ++r)
      for (int c = 0; c < 6; ++c) {
        bool on = c < 5 && r >= 1 && r <= 5 && glyphs[g][5 - r][c] == '#';
        EXPECT_EQ(gl.at(6 * g + c, r)[0], on ? 1.0f : 0.0f) << "glyph case " << g << " column " << c << " row " << r;
      }
}

TEST_F(FaceOverlayTest, EyeCloneLayoutTableStepsWithCloneRate) {
  Program p = BuildText(fx::AssemblePreSource(Overlay()));
  ASSERT_TRUE(p);
  const float aspect = 1600.0f / 900.0f;
  auto table = [&](float rate, float time) {
    p.set("Clone_Rate", rate);
    p.set("time", time);
    return glsl_test::Render(p, 40, 24, 1600, 900);  // the pre pass draws for a 1600 x 900 picture
  };
  Pixels a = table(2, 0.1f);
  std::set<float> xs;
  for (int i = 0; i < 24; ++i)
    for (int k = 0; k < 40; ++k) {
      auto t = a.at(k, i);
      EXPECT_GE(t[0], 0.08f * aspect - 1e-5f);
      EXPECT_LE(t[0], 0.92f * aspect + 1e-5f);
      EXPECT_GE(t[1], 0.08f - 1e-5f);
      EXPECT_LE(t[1], 0.92f + 1e-5f);
      EXPECT_NEAR(t[2], 1.2f + 1.6f * t[3], 1e-5f) << "scale and eye selector come from one hash";
      xs.insert(t[0]);
    }
  EXPECT_GT(xs.size(), 800u) << "clones are scattered";
  EXPECT_EQ(table(2, 0.45f).rgba, a.rgba) << "same half second, same places";
  Pixels b = table(2, 0.55f);
  size_t moved = 0;
  for (size_t k = 0; k < a.rgba.size(); k += 4) moved += a.rgba[k] != b.rgba[k];
  EXPECT_GT(moved, 800u) << "next half second, new places";
  EXPECT_EQ(table(0, 0.1f).rgba, table(0, 1000.0f).rgba) << "rate 0 never moves";
}

}  // namespace
