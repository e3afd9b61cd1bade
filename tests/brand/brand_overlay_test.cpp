// The brand overlay rendered for real: the logo at every screen placement, moved, scaled and faded by
// its parameters, and brand text lines reaching the shader.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <optional>
#include <sstream>

#include "brand_probe.h"
#include "gl_frame.h"
#include "gl_test.h"
#include "image_fixtures.h"
#include "in_process_plugin.h"

namespace {

using gltest::Rgba8;
using Instance = testsupport::InProcessInstance;
using BrandOverlayTest = testsupport::GLTest;

constexpr int kW = 320, kH = 180;  // 16:9
// The picture is 1.7778 wide and 1 high, so one unit is 180 pixels along both axes.
constexpr float kA = float(kW) / kH;

struct Box {  // in picture space: height 1, x from 0 to the aspect ratio, y up
  float x, y, w, h;
};

// Writes the pixels as a PNG in the test temp directory and returns its path. File names differ
// between the tests, so none replaces a logo another one loads.
std::string LogoFile(const std::string& name, int w, int h, const fixtures::Bytes& rgba) {
  const std::string dir = testing::TempDir() + "brand_overlay_test/";
  std::filesystem::create_directories(dir);
  fixtures::write_file(dir + name, fixtures::png_rgba(w, h, rgba));
  return dir + name;
}

// Runs one frame on an opaque black input, so any light in the result was drawn by the plugin. A
// failed Process is recorded, but the pixels are still read and returned.
std::vector<Rgba8> Render(Instance& inst, gltest::OutputTarget& out) {
  gltest::InputTexture in(16, 16, gltest::Solid(16, 16, {0, 0, 0, 255}));
  out.Bind();
  EXPECT_TRUE(inst.Process(in.desc(), out.fbo()));
  return out.Read();
}

// Every pixel more than 1.5 pixels away from the box's edges: `inside` within the box, black outside.
void ExpectBox(const std::vector<Rgba8>& px, std::optional<Box> box, Rgba8 inside, const std::string& what) {
  int wrong = 0;
  std::string first;
  const float margin = 1.5f / kH;
  for (int y = 0; y < kH; ++y)
    for (int x = 0; x < kW; ++x) {
      const float Px = (x + 0.5f) / kW * kA, Py = (y + 0.5f) / kH;
      Rgba8 expect = {0, 0, 0, 255};
      if (box) {
        const float dx = std::min(std::abs(Px - box->x), std::abs(Px - box->x - box->w));
        const float dy = std::min(std::abs(Py - box->y), std::abs(Py - box->y - box->h));
        const bool inX = Px > box->x && Px < box->x + box->w, inY = Py > box->y && Py < box->y + box->h;
        // Pixels close to an edge may hold a blend, so neither colour is demanded of them. The dx
        // test counts only within the box's rows and the dy test only within its columns, which
        // keeps the skipped band on the outline instead of running across the whole picture.
        if ((inY && dx < margin) || (inX && dy < margin)) continue;
        if (inX && inY) expect = inside;
      }
      const Rgba8 p = px[size_t(y) * kW + x];
      // A difference of 2 levels absorbs rounding, such as 127.5 for a half-faded channel; alpha
      // is not compared.
      if (std::abs(p.r - expect.r) > 2 || std::abs(p.g - expect.g) > 2 || std::abs(p.b - expect.b) > 2) {
        // Only the first mismatch is described, so a misplaced logo gives one message instead of
        // thousands.
        if (wrong++ == 0) {
          std::ostringstream s;
          s << "(" << x << ", " << y << ") is " << int(p.r) << "," << int(p.g) << "," << int(p.b);
          first = s.str();
        }
      }
    }
  EXPECT_EQ(wrong, 0) << what << ": first wrong pixel " << first;
}

// "With Text": an effect that draws text of height 0.1 at (1.0, 0.5) gets the logo just before it,
// 1.25 text heights tall and vertically centred on the line, moved by Logo_X / Logo_Y in units of
// three text heights; the screen placements leave such an effect without a logo beside its text.
TEST_F(BrandOverlayTest, WithTextPutsTheLogoBeforeTheEffectsText) {
  brandtest::gConfig = {};
  // The shader lays the logo over opaque black, adding its colour as already multiplied by alpha.
  brandtest::gConfig.source =
      "void main() {\n"
      "  vec4 l = brandLogoBeside( toP( i_uv / maxUV ), vec2( 1.0, 0.5 ), 0.1 );\n"
      "  fragColor = l + vec4( 0.0, 0.0, 0.0, 1.0 ) * ( 1.0 - l.a );\n"
      "}\n";
  const std::string wide2 = LogoFile("beside2.png", 64, 32, fixtures::solid_rgba(64, 32, 255, 0, 0, 255));
  gltest::OutputTarget out(kW, kH);
  out.Bind();
  Instance inst(kW, kH);
  ASSERT_TRUE(inst.ok());
  inst.SetText("Logo", wide2);
  // Text height h 0.1, Logo_Size 1: logo 0.125 tall and 0.25 wide, ending 0.035 before the text.
  const float lh = 0.125f, lw = 0.25f, x0 = 1.0f - 0.035f - lw, y0 = 0.5f + (0.1f - lh) / 2;
  // The plain box starts at x 0.715, y 0.4875. Logo_X 0.5 moves it by 0.5 * 0.3 = 0.15. Logo_Size
  // 2 doubles the box but keeps the 0.035 gap, so it starts at x 0.465, y 0.425.
  struct Case {
    const char* what;
    float place, size, x, y;
    std::optional<Box> box;
  } cases[] = {
      {"With Text", 1, 1, 0, 0, Box{x0, y0, lw, lh}},
      {"With Text, Logo_X 0.5 and Logo_Y -0.5", 1, 1, 0.5f, -0.5f, Box{x0 + 0.15f, y0 - 0.15f, lw, lh}},
      {"With Text, Logo_Size 2", 1, 2, 0, 0, Box{1.0f - 0.035f - 2 * lw, 0.5f + (0.1f - 2 * lh) / 2, 2 * lw, 2 * lh}},
      {"Off", 0, 1, 0, 0, std::nullopt},
  };
  // One instance runs all the cases, so each case sets all four parameters and inherits nothing
  // from the one before.
  for (const Case& c : cases) {
    inst.Set("Logo_Place", c.place);
    inst.Set("Logo_Size", c.size);
    inst.Set("Logo_X", c.x);
    inst.Set("Logo_Y", c.y);
    ExpectBox(Render(inst, out), c.box, {255, 0, 0, 255}, c.what);
  }
  // A screen placement draws the logo at its corner, never beside the text as well.
  inst.Set("Logo_Place", 3);
  inst.Set("Logo_Size", 1);
  inst.Set("Logo_X", 0);
  inst.Set("Logo_Y", 0);
  // With y up, the top right box starts at x 1.7778 - 0.045 - 0.32 = 1.4128 and y 1 - 0.045 - 0.16
  // = 0.795.
  const float m = 0.045f, h = 0.16f, w = 0.32f;
  ExpectBox(Render(inst, out), Box{kA - m - w, 1 - m - h, w, h}, {255, 0, 0, 255}, "Top Right");
}

TEST_F(BrandOverlayTest, ScreenPlacements) {
  brandtest::gConfig = {};
  const std::string wide2 = LogoFile("aspect2.png", 64, 32, fixtures::solid_rgba(64, 32, 255, 0, 0, 255));
  const std::string wide20 = LogoFile("aspect20.png", 200, 10, fixtures::solid_rgba(200, 10, 0, 0, 255, 255));
  gltest::OutputTarget out(kW, kH);
  out.Bind();
  Instance inst(kW, kH);
  ASSERT_TRUE(inst.ok());
  const float m = 0.045f, h = 0.16f, w = 0.32f;  // an aspect-2 logo at Logo_Size 1
  // At the usual height of 0.16 this logo would be 3.2 wide, more than the picture's 1.7778;
  // limited by width it becomes 1.6356 by 0.0818.
  const float w20 = 0.92f * kA, h20 = w20 / 20.f;  // an aspect-20 logo shrinks to 0.92 of the width
  const Rgba8 blue = {0, 0, 255, 255};
  // Logo_X and Logo_Y count in picture widths and heights here, not text heights: 0.25 moves the
  // box right by 0.4444 and 0.5 moves it up by half the picture.
  struct Case {
    const char* what;
    std::string logo;
    float place, size = 1, x = 0, y = 0, opacity = 1;
    std::optional<Box> box;
    Rgba8 inside = {255, 0, 0, 255};
  } cases[] = {
      {"Off", wide2, 0, 1, 0, 0, 1, std::nullopt},
      {"With Text draws only beside an effect's text", wide2, 1, 1, 0, 0, 1, std::nullopt},
      {"Top Left", wide2, 2, 1, 0, 0, 1, Box{m, 1 - m - h, w, h}},
      {"Top Right", wide2, 3, 1, 0, 0, 1, Box{kA - m - w, 1 - m - h, w, h}},
      {"Bottom Left", wide2, 4, 1, 0, 0, 1, Box{m, m, w, h}},
      {"Bottom Right", wide2, 5, 1, 0, 0, 1, Box{kA - m - w, m, w, h}},
      {"Center", wide2, 6, 1, 0, 0, 1, Box{(kA - w) / 2, (1 - h) / 2, w, h}},
      {"Logo_Size 2", wide2, 4, 2, 0, 0, 1, Box{m, m, 2 * w, 2 * h}},
      {"Logo_X and Logo_Y move by picture fractions", wide2, 4, 1, 0.25f, 0.5f, 1, Box{m + 0.25f * kA, m + 0.5f, w, h}},
      {"Logo_Opacity 0.5", wide2, 6, 1, 0, 0, 0.5f, Box{(kA - w) / 2, (1 - h) / 2, w, h}, {128, 0, 0, 255}},
      {"aspect 20 at the top left", wide20, 2, 1, 0, 0, 1, Box{m, 1 - m - h20, w20, h20}, blue},
      {"no logo file", LogoFile("missing", 1, 1, {0, 0, 0, 0}) + ".none", 6, 1, 0, 0, 1, std::nullopt},
  };
  // The row without a logo file runs last on the same instance, so it also checks that a path
  // which cannot be loaded clears the logo shown before.
  for (const Case& c : cases) {
    inst.SetText("Logo", c.logo);
    inst.Set("Logo_Place", c.place);
    inst.Set("Logo_Size", c.size);
    inst.Set("Logo_X", c.x);
    inst.Set("Logo_Y", c.y);
    inst.Set("Logo_Opacity", c.opacity);
    ExpectBox(Render(inst, out), c.box, c.inside, c.what);
  }
}

TEST_F(BrandOverlayTest, TwoInstancesShareTheLogoAndOutliveEachOther) {
  brandtest::gConfig = {};
  const std::string logo = LogoFile("shared.png", 64, 32, fixtures::solid_rgba(64, 32, 255, 0, 0, 255));
  const float m = 0.045f, h = 0.16f, w = 0.32f;
  gltest::OutputTarget out(kW, kH);
  out.Bind();
  Instance kept(kW, kH);
  // Fetched before the second instance is built, so that each pointer belongs to its own instance.
  const brand::BrandOverlay* keptOverlay = brandtest::LastOverlay();
  kept.SetText("Logo", logo);
  kept.Set("Logo_Place", 5);  // Bottom Right
  Render(kept, out);
  {
    Instance other(kW, kH);
    const brand::BrandOverlay* otherOverlay = brandtest::LastOverlay();
    other.SetText("Logo", logo);
    Render(other, out);
    // Without this check two overlays with no texture at all would pass the comparison below, 0
    // being equal to 0.
    EXPECT_NE(keptOverlay->logo().texture(), 0u);
    EXPECT_EQ(otherOverlay->logo().texture(), keptOverlay->logo().texture());
  }  // the other instance is deinstantiated and deleted
  // If the other instance had deleted the shared texture on its way out, the name would no longer
  // be valid here; the render that follows checks that the contents still draw.
  EXPECT_TRUE(glIsTexture(keptOverlay->logo().texture()));
  ExpectBox(Render(kept, out), Box{kA - m - w, m, w, h}, {255, 0, 0, 255}, "the kept instance's logo");
}

TEST_F(BrandOverlayTest, BrandLinesReachTheShader) {
  // Red: number of lines / 16; green: line 0's width in line heights / 16; blue: line 0's ink drawn
  // at the left, 0.5 high from the bottom.
  brandtest::gConfig.source =
      "void main() { vec2 P = vec2( i_uv.x / maxUV.x * resolution.x / resolution.y, i_uv.y / maxUV.y );\n"
      "  fragColor = vec4( float( brandLines ) / 16.0, brandW( 0 ) / 16.0, brandL( 0, P, vec2( 0.0 ), 0.5 ), 1.0 ); }\n";
  brandtest::gConfig.textParam = "Brand_Text";
  brandtest::gConfig.defaultText = "Live|{DATE}";
  brandtest::gConfig.withFont = true;
  gltest::OutputTarget out(kW, kH);
  out.Bind();
  Instance inst(kW, kH);
  ASSERT_TRUE(inst.ok());
  const brand::BrandOverlay* overlay = brandtest::LastOverlay();

  // Returns the number of pixels with ink and hands back the line count through its argument. Red
  // is the same over the whole picture, so pixel 0 is enough to read it.
  auto inkAndCount = [&](int& lines) {
    std::vector<Rgba8> px = Render(inst, out);
    // Undoes the shader's division by 16: two lines give 0.125, stored as 32, and 32 * 16 / 255 =
    // 2.008 rounds to 2. Sixteen lines reach 255, the most this channel can show.
    lines = int(std::lround(px[0].r * 16 / 255.0));
    int ink = 0;
    for (const Rgba8& p : px) ink += p.b > 128;
    return ink;
  };
  int lines = 0;
  EXPECT_GT(inkAndCount(lines), 100) << "the word Live is drawn";
  EXPECT_EQ(lines, 2);
  // Row 1 is the second line, the one with the placeholder. Looking for a slash and the first
  // digits of the year keeps the test independent of the day it runs.
  EXPECT_NE(overlay->atlas().row_key(1).text.find("/20"), std::string::npos) << "{DATE} filled in: " << overlay->atlas().row_key(1).text;

  // Twenty separators split the text into 21 empty lines, which tests the limit of 16 and the
  // absence of ink together.
  inst.SetText("Brand_Text", std::string(20, '|'));
  EXPECT_EQ(inkAndCount(lines), 0) << "empty lines draw nothing";
  EXPECT_EQ(lines, 16) << "21 lines, the first 16 used";

  inst.SetText("Brand_Text", "");
  // Called for the line count alone; the ink result is dropped.
  inkAndCount(lines);
  EXPECT_EQ(lines, 1) << "an empty text is one empty line";
}

TEST_F(BrandOverlayTest, AnEffectWithoutLinesStillHasItsAtlas) {
  brandtest::gConfig = {};
  brandtest::gConfig.noLines = true;
  brandtest::gConfig.source = "void main() { fragColor = vec4( float( brandLines ) / 16.0, 0.0, 0.0, 1.0 ); }\n";
  gltest::OutputTarget out(kW, kH);
  out.Bind();
  Instance inst(kW, kH);
  ASSERT_TRUE(inst.ok());
  const brand::BrandOverlay* overlay = brandtest::LastOverlay();
  // The second frame checks that the atlas is still there, with the same size, after the first one
  // has been drawn.
  for (int frame = 0; frame < 2; ++frame) {
    std::vector<Rgba8> px = Render(inst, out);
    EXPECT_EQ(px[0].r, 0) << "brandLines is 0";
    EXPECT_NE(overlay->atlas().texture(), 0u);
    EXPECT_EQ(overlay->atlas().width(), 2048);
    // Rows of equal height fill the atlas, so their product is its full height whatever the row
    // count.
    EXPECT_EQ(overlay->atlas().row_height() * overlay->atlas().rows(), 1024);
  }
}

}  // namespace
