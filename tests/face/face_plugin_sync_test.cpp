// The built plug-in through plugMain on the test photographs, with synchronous detection and the
// host clock (as the headless host renders files): faces are found, followed and drawn.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>

#include "face_plugin.h"
#include "stb_image_write.h"
#include "gl_test.h"

namespace {

using facetest::PluginInstance;
using gltest::Rgba8;

constexpr int kW = 384, kH = 216;  // small, for llvmpipe; detection runs at this size too

class FacePluginSyncTest : public testsupport::GLTest {
 protected:
  static void SetUpTestSuite() {
    setenv("FX_FACE_SYNC", "1", 1);  // read once, at the first frame
    setenv("FX_DEMO_CLOCK", "1", 1);
    GLTest::SetUpTestSuite();
    facetest::LoadedPlugin();
    anchor_ = new PluginInstance(kW, kH);  // keeps the compiled programs for the instances of each test
  }
  static void TearDownTestSuite() {
    delete anchor_;
    GLTest::TearDownTestSuite();
  }
  static inline PluginInstance* anchor_ = nullptr;

  // Renders `frames` frames of the photo with the given settings (no grain, no scan line, no
  // scanlines, steady labels) and returns the last.
  std::vector<Rgba8> Render(const char* photo, std::initializer_list<std::pair<const char*, float>> settings,
                            const std::string& names = "", int frames = 16, const std::string& logo = "") {
    gltest::OutputTarget out(kW, kH);
    out.Bind();
    PluginInstance inst(kW, kH);
    EXPECT_TRUE(inst.ok());
    auto input = std::string(photo) == "half astronaut" ? facetest::HalfPhotoTexture("astronaut.png")
                                                         : facetest::PhotoTexture(photo);
    if (!input) {
      ADD_FAILURE() << "missing photo " << photo;
      return {};
    }
    for (auto [name, v] : {std::pair{"Grain", 0.f}, {"Scan", 0.f}, {"Scanlines", 0.f}, {"Text_Zoom", 0.f},
                           {"Text_Sway", 0.f}, {"Text_Noise", 0.f}})
      inst.Set(name, v);
    for (auto [name, v] : settings) inst.Set(name, v);  // after the defaults above: Grain may be asked for
    if (!names.empty()) inst.SetText("Names", names);
    if (!logo.empty()) inst.SetText("Logo", logo);
    for (int i = 0; i < frames; ++i) {
      out.Bind();
      EXPECT_TRUE(inst.Process(input->desc(), out.fbo(), i / 30.0));
    }
    return out.Read();
  }

  struct Region {
    int count = 0;
    float u0 = 1, v0 = 1, u1 = 0, v1 = 0;
  };
  // Where the pixels matching `is` lie between u0 and u1, in output texture coordinates (v up).
  template <class Pred>
  static Region Find(const std::vector<Rgba8>& px, Pred is, float uFrom = 0, float uTo = 1) {
    Region r;
    for (int y = 0; y < kH; ++y)
      for (int x = int(uFrom * kW); x < int(uTo * kW); ++x)
        if (is(px[size_t(y) * kW + x])) {
          ++r.count;
          r.u0 = std::min(r.u0, x / float(kW)), r.u1 = std::max(r.u1, (x + 1) / float(kW));
          r.v0 = std::min(r.v0, y / float(kH)), r.v1 = std::max(r.v1, (y + 1) / float(kH));
        }
    return r;
  }
  static bool Same(const std::vector<Rgba8>& a, const std::vector<Rgba8>& b) {
    return a.size() == b.size() && std::memcmp(a.data(), b.data(), a.size() * sizeof(Rgba8)) == 0;
  }
  static Rgba8 At(const std::vector<Rgba8>& px, float u, float v) { return px[size_t(v * kH) * kW + size_t(u * kW)]; }
};

// The astronaut's face, stretched to the output: around u 0.36..0.52, v 0.62..0.97. Lines in the
// accent colour of "Surveillance Red" (0xff1a1a), faded in to alpha 0.96 after 16 frames.
bool Accent(Rgba8 p) { return p.r > 235 && p.g < 50 && p.b < 50; }

TEST_F(FacePluginSyncTest, SurveillanceBoxesTheAstronautFaceAndNothingElse) {
  auto px = Render("astronaut.png", {{"Style", 0.f}, {"Labels", 0.f}});
  Region box = Find(px, Accent);
  EXPECT_GT(box.count, 150);
  EXPECT_GT(box.u0, 0.30f);
  EXPECT_LT(box.u1, 0.58f);
  EXPECT_GT(box.v0, 0.50f);
  EXPECT_GT(box.u1 - box.u0, 0.12f) << "an outline, not a speck";
  EXPECT_GT(box.v1 - box.v0, 0.25f);
}

TEST_F(FacePluginSyncTest, CrowdColorGreysThePictureAndTurnsTheFaceOrange) {
  auto px = Render("astronaut.png", {{"Style", 1.f}, {"Labels", 0.f}});
  for (auto [u, v] : {std::pair{0.05f, 0.5f}, {0.9f, 0.9f}, {0.5f, 0.1f}}) {
    Rgba8 p = At(px, u, v);
    EXPECT_LE(std::abs(p.r - p.g) + std::abs(p.g - p.b), 2) << "grey away from the face at " << u << ", " << v;
  }
  Rgba8 face = At(px, 0.44f, 0.78f);
  EXPECT_GT(face.r, face.g + 40) << "orange face";
  EXPECT_GT(face.g, face.b + 10);
}

// Synchronous detection: a frame's faces reach the tracker within that frame, so the very first
// frame already shows the face (faded in to alpha 0.18), while the rest stays grey.
TEST_F(FacePluginSyncTest, TheFirstFrameAlreadyShowsItsFace) {
  auto px = Render("astronaut.png", {{"Style", 1.f}, {"Labels", 0.f}}, "", 1);
  Rgba8 face = At(px, 0.44f, 0.78f);
  EXPECT_GT(face.r, face.g + 8) << "the face is tinted orange at frame 1";
  Rgba8 away = At(px, 0.05f, 0.5f);
  EXPECT_LE(std::abs(away.r - away.g), 2);
}

TEST_F(FacePluginSyncTest, FaceCardCutsTheFaceOutUnderItsName) {
  auto px = Render("astronaut.png", {{"Style", 10.f}, {"Background", 0.f}, {"Card_Size", 0.7f}, {"Card_Aspect", 1.2f}, {"Label_Size", 3.f}, {"Label_Mode", 1.f}},
                   "Eileen");
  EXPECT_EQ(At(px, 0.05f, 0.1f).a, 0) << "outside the card: Background 0 is transparent";
  EXPECT_EQ(At(px, 0.95f, 0.5f).a, 0);
  EXPECT_GT(At(px, 0.44f, 0.78f).a, 240) << "the face on its card, as opaque as the face has faded in";
  Region frame = Find(px, [](Rgba8 p) { return p.r < 150 && p.g > 170 && p.b > 230 && p.a > 200; });
  EXPECT_GT(frame.count, 80) << "the cyan frame";
  EXPECT_GT(frame.u0, 0.25f);
  EXPECT_LT(frame.u1, 0.65f);
  Region name = Find(px, [](Rgba8 p) { return std::abs(p.r - 158) < 25 && std::abs(p.g - 235) < 20 && p.b > 235; });
  EXPECT_GT(name.count, 20) << "the name in the header";
  EXPECT_GT(name.v0, 0.85f) << "at the top of the card";
}

// Dark label text on the accent plate: strongly red, almost no green or blue.
bool LabelInk(Rgba8 p) { return p.r >= 15 && p.r < 128 && p.g <= 15 && p.b <= 15 && p.r > 3 * p.g + 10; }

TEST_F(FacePluginSyncTest, NameFromTheListIsDrawnInTheChosenFont) {
  // The astronaut at half size in the lower middle of the picture: her face around u 0.43..0.51,
  // v 0.3..0.47, and room above it for the label.
  // Only her label is looked at: the detector may find a face in the clutter beside her too.
  const std::initializer_list<std::pair<const char*, float>> settings = {
      {"Style", 0.f}, {"Label_Size", 2.f}, {"Label_Mode", 1.f}, {"Font", 1.f}};
  auto anton = Render("half astronaut", settings, "ZED");
  auto longer = Render("half astronaut", settings, "ZEDEKIAH WOLFGANG");
  auto pixel = Render("half astronaut", {{"Style", 0.f}, {"Label_Size", 2.f}, {"Label_Mode", 1.f}, {"Font", 8.f}}, "ZED");
  Region a = Find(anton, LabelInk, 0.3f, 0.6f), p = Find(pixel, LabelInk, 0.3f, 0.6f);
  Region l = Find(longer, LabelInk, 0.2f, 0.7f);
  EXPECT_GT(a.count, 20) << "letters on the plate";
  EXPECT_GT(a.v0, 0.45f) << "above the face";
  EXPECT_LT(a.v1, 0.65f);
  EXPECT_GT(p.count, 20);
  EXPECT_FALSE(Same(anton, pixel)) << "Anton and Press Start 2P draw different letters";
  EXPECT_GT(l.u1 - l.u0, 2.f * (a.u1 - a.u0)) << "a longer name runs wider";
}

// A logo "With Text" (the default placement) stands just before the face's label, at its height;
// placed "Off" it is nowhere. (Small, so that the logo of the face the detector finds in the clutter
// to her right stays clear of her label.)
TEST_F(FacePluginSyncTest, TheLogoStandsBeforeTheLabel) {
  const std::string logo = testing::TempDir() + "face_logo_green.png";
  const std::vector<uint8_t> green = [] {
    std::vector<uint8_t> v(32 * 16 * 4);
    for (size_t i = 0; i < v.size(); i += 4) v[i + 1] = v[i + 3] = 255;
    return v;
  }();
  ASSERT_TRUE(stbi_write_png(logo.c_str(), 32, 16, 4, green.data(), 32 * 4));
  auto isGreen = [](Rgba8 p) { return p.g > 180 && p.r < 80 && p.b < 80; };
  const std::initializer_list<std::pair<const char*, float>> settings = {
      {"Style", 0.f}, {"Label_Size", 2.f}, {"Label_Mode", 1.f}, {"Font", 1.f}, {"Logo_Size", 0.4f}};
  const auto with = Render("half astronaut", settings, "ZED", 16, logo);
  const Region label = Find(with, LabelInk, 0.3f, 0.6f);
  ASSERT_GT(label.count, 20);
  const Region mark = Find(with, isGreen, 0.f, label.u0);
  EXPECT_GT(mark.count, 20) << "the logo, left of the label";
  EXPECT_GT(mark.u1, label.u0 - 0.1f) << "right before it (the gap, the plate's margin)";
  EXPECT_LT(mark.v0, label.v1);
  EXPECT_GT(mark.v1, label.v0) << "at the label's height";
  const auto off = Render("half astronaut",
                          {{"Style", 0.f}, {"Label_Size", 2.f}, {"Label_Mode", 1.f}, {"Font", 1.f}, {"Logo_Size", 0.4f},
                           {"Logo_Place", 0.f}},
                          "ZED", 16, logo);
  EXPECT_EQ(Find(off, isGreen).count, 0);
}

TEST_F(FacePluginSyncTest, HostileNamesStillLabelTheFace) {
  std::string many;
  while (many.size() < 100000) many += "Ann Lee, ";
  const std::string cases[] = {
      std::string(100000, 'W'),                 // one name of 100,000 characters
      many.substr(0, 100000),                   // 100,000 characters of names
      "\xC3\x28 \xFF\xFE Bob \xE2\x82, \xC3",  // invalid UTF-8
  };
  for (const std::string& names : cases) {
    auto px = Render("messi5.jpg", {{"Style", 0.f}, {"Label_Mode", 1.f}, {"Font", 1.f}}, names, 4);
    // four frames in, the face is still fading in: its lines are red but not yet pure accent
    auto reddish = [](Rgba8 p) { return p.r > 100 && p.r > 2 * p.g + 40 && std::abs(p.g - p.b) <= 3; };
    EXPECT_GT(Find(px, reddish).count, 100) << "the box and its label plate, names of " << names.size() << " bytes";
  }
}

TEST_F(FacePluginSyncTest, OfflineRendersRepeatExactly) {
  auto first = Render("messi5.jpg", {{"Style", 0.f}, {"Grain", 0.5f}}, "", 6);
  auto second = Render("messi5.jpg", {{"Style", 0.f}, {"Grain", 0.5f}}, "", 6);
  EXPECT_TRUE(Same(first, second));
}

// Material "Auto" is the face effect's own material, Digital: a square moving across a transparent
// picture (the person, by its alpha) throws exactly the pieces Digital throws, unlike another
// material's, and any pieces at all, unlike None.
TEST_F(FacePluginSyncTest, AutoDebrisIsDigital) {
  auto render = [](float material) {
    gltest::OutputTarget out(kW, kH);
    out.Bind();
    PluginInstance inst(kW, kH);
    EXPECT_TRUE(inst.ok());
    for (auto [name, v] : {std::pair{"Scope", 1.f}, {"Mask_Source", 0.f}, {"Debris", 1.f}, {"Material", material},
                           {"Grain", 0.f}, {"Scan", 0.f}, {"Scanlines", 0.f}})
      inst.Set(name, v);
    for (int i = 0; i < 12; ++i) {
      std::vector<Rgba8> px(size_t(kW) * kH, {0, 0, 0, 0});
      for (int y = 70; y < 150; ++y)
        for (int x = 100 + 6 * i; x < 180 + 6 * i; ++x) px[size_t(y) * kW + x] = {230, 60, 40, 255};
      gltest::InputTexture in(kW, kH, px);
      out.Bind();
      EXPECT_TRUE(inst.Process(in.desc(), out.fbo(), i / 30.0));
    }
    return out.Read();
  };
  enum { kNone = 0, kAuto = 1, kSparks = 9, kDigital = 11 };
  const auto automatic = render(kAuto);
  EXPECT_TRUE(Same(automatic, render(kDigital)));
  EXPECT_FALSE(Same(automatic, render(kSparks)));
  EXPECT_FALSE(Same(automatic, render(kNone)));
}

}  // namespace
