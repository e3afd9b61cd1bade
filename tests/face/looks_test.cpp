// Every look of the face effect drawn in-process at 320 x 180 with injected faces and a fixed
// clock: golden pictures, the edge cases of each look, and clean output for 0, 1 and 24 faces.
#include <gtest/gtest.h>

#include <cmath>
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "face.h"
#include "face_tiles.h"
#include "gl_frame.h"
#include "gl_test.h"
#include "in_process_plugin.h"
#include "probe_face.h"
#include "program_cache.h"
#include "stb_image.h"
#include "stb_image_write.h"

namespace {

using gltest::Rgba8;
using facetest::FaceRecord;

constexpr int kW = 320, kH = 180;
constexpr float kAspect = float(kW) / kH, kPx = 1.f / kH;

// A face in texture coordinates: box corner (x, y) and size (w, h), eyes, nose and mouth at their
// usual places in the box.
FaceRecord FaceAt(float x, float y, float w, float h, float id = 0, float alpha = 1) {
  return {{x, y, x + w, y + h},
          {alpha, id, 0.9f, 2},
          {x + 0.32f * w, y + 0.62f * h, x + 0.68f * w, y + 0.62f * h},
          {x + 0.5f * w, y + 0.45f * h, x + 0.5f * w, y + 0.27f * h}};
}

// Colour everywhere, varying along both axes, so a sample from the wrong place shows.
std::vector<Rgba8> Gradient() {
  std::vector<Rgba8> px(size_t(kW) * kH);
  for (int y = 0; y < kH; ++y)
    for (int x = 0; x < kW; ++x) px[size_t(y) * kW + x] = {uint8_t(x * 255 / (kW - 1)), uint8_t(y * 255 / (kH - 1)), 96, 255};
  return px;
}

class LooksTest : public testsupport::GLTest {
 protected:
  static void SetUpTestSuite() {
    setenv("FX_DEMO_CLOCK", "1", 1);  // the shader's time is the host time set below
    GLTest::SetUpTestSuite();
    out_ = new gltest::OutputTarget(kW, kH);
    out_->Bind();
    inst_ = new testsupport::InProcessInstance(kW, kH);
    ASSERT_TRUE(inst_->ok());
    gradient_ = new gltest::InputTexture(kW, kH, Gradient());
  }
  static void TearDownTestSuite() {
    delete gradient_;
    delete inst_;
    delete out_;
    GLTest::TearDownTestSuite();
  }
  void SetUp() override {
    facetest::gFaces.clear();
    Configure(*inst_);
  }
  // The settings every test starts from.
  static void Configure(testsupport::InProcessInstance& inst) {
    for (auto [name, v] : {std::pair{"Labels", 1.f}, {"Jaw", 1.f}, {"Zoom", 0.7f}, {"Offset", 1.f}, {"Slices", 0.f},
                           {"Density", 1.f}, {"Tint", 1.f}, {"Clones", 34.f}})
      inst.Set(name, v);
  }

  static std::vector<Rgba8> Render(float style, gltest::InputTexture* input = nullptr) {
    inst_->Set("Style", style);
    inst_->SetTime(2.25);
    out_->Bind();
    EXPECT_TRUE(inst_->Process((input ? input : gradient_)->desc(), out_->fbo()));
    return out_->Read();
  }
  // The same frame with no face (the injected faces are kept for the next frames).
  static std::vector<Rgba8> RenderWithoutFaces(float style) {
    auto faces = std::move(facetest::gFaces);
    facetest::gFaces.clear();
    auto px = Render(style);
    facetest::gFaces = std::move(faces);
    return px;
  }
  static Rgba8 At(const std::vector<Rgba8>& px, float Px, float Py) { return px[size_t(Py / kPx) * kW + size_t(Px / kPx)]; }

  static inline gltest::OutputTarget* out_ = nullptr;
  static inline testsupport::InProcessInstance* inst_ = nullptr;
  static inline gltest::InputTexture* gradient_ = nullptr;
};

testing::AssertionResult Near(Rgba8 p, Rgba8 q, int tol) {
  if (std::abs(p.r - q.r) <= tol && std::abs(p.g - q.g) <= tol && std::abs(p.b - q.b) <= tol)
    return testing::AssertionSuccess();
  return testing::AssertionFailure() << "(" << int(p.r) << ", " << int(p.g) << ", " << int(p.b) << ") is not within "
                                     << tol << " of (" << int(q.r) << ", " << int(q.g) << ", " << int(q.b) << ")";
}

// ---- golden pictures

// The astronaut photograph's upper 512 x 288 with its face as the detector reports it, and a
// second, fainter face; faces are padded by the default Box_Pad as the effect pads them.
std::vector<FaceRecord> GoldenFaces() {
  auto u = [](float x) { return x / 512.f; };
  auto v = [](float y) { return 1.f - y / 288.f; };
  float x0 = u(175), x1 = u(277), y0 = v(174), y1 = v(72), pu = (x1 - x0) * 0.125f, pv = (y1 - y0) * 0.125f;
  return {{{x0 - pu, y0 - pv, x1 + pu, y1 + pv}, {1, 1, 0.98f, 3}, {u(204), v(104), u(247), v(107)},
           {u(222), v(129), u(222), v(148)}},
          FaceAt(0.72f, 0.1f, 0.14f, 0.3f, 7, 0.8f)};
}

const std::string kGoldenDir = GLINTMASK_SOURCE_DIR "/tests/face/golden/";

// A frame as read back (rows bottom to top), turned top row first as pictures are stored.
std::vector<Rgba8> TopFirst(const std::vector<Rgba8>& px) {
  std::vector<Rgba8> top(px.size());
  for (int y = 0; y < kH; ++y) std::copy_n(&px[size_t(kH - 1 - y) * kW], kW, &top[size_t(y) * kW]);
  return top;
}

// Compares `top` with the golden picture at `path`, or writes it there with GLINTMASK_UPDATE_GOLDENS.
// A golden picture matches when at most 0.1 % of its pixels differ by more than 8 levels in a
// channel and the mean difference stays under half a level: rounding and filtering changes of
// another llvmpipe pass, a wrong constant, a shifted element or a wrong colour does not.
void ExpectGolden(const std::vector<Rgba8>& top, const std::string& path, const std::string& name) {
  if (std::getenv("GLINTMASK_UPDATE_GOLDENS")) {
    EXPECT_TRUE(stbi_write_png(path.c_str(), kW, kH, 4, top.data(), kW * 4)) << path;
    return;
  }
  int w = 0, h = 0, n = 0;
  unsigned char* golden = stbi_load(path.c_str(), &w, &h, &n, 4);
  ASSERT_TRUE(golden && w == kW && h == kH) << path << " is missing: scripts/update_goldens.sh writes it";
  const Rgba8* g = reinterpret_cast<const Rgba8*>(golden);
  size_t far = 0;
  double sum = 0;
  int maxOff[4] = {};
  double sumOff[4] = {};
  for (size_t i = 0; i < top.size(); ++i) {
    const int off[4] = {std::abs(top[i].r - g[i].r), std::abs(top[i].g - g[i].g), std::abs(top[i].b - g[i].b),
                        std::abs(top[i].a - g[i].a)};
    const int d = *std::max_element(off, off + 4);
    far += d > 8;
    sum += d;
    for (int c = 0; c < 4; ++c) maxOff[c] = std::max(maxOff[c], off[c]), sumOff[c] += off[c];
  }
  // Any difference is reported, within the tolerance too, so that a change's effect on the pictures
  // can be read from the test's output.
  if (sum > 0) {
    const double n = double(top.size());
    std::printf("%s: differs from its golden picture; max r %d g %d b %d a %d, mean r %.5f g %.5f b %.5f a %.5f\n",
                name.c_str(), maxOff[0], maxOff[1], maxOff[2], maxOff[3], sumOff[0] / n, sumOff[1] / n,
                sumOff[2] / n, sumOff[3] / n);
  }
  stbi_image_free(golden);
  EXPECT_LE(far, top.size() / 1000) << name << ": pixels far from the golden picture";
  EXPECT_LE(sum / double(top.size()), 0.5) << name << ": mean difference from the golden picture";
}

TEST_F(LooksTest, EachLookMatchesItsGoldenPicture) {
  int w = 0, h = 0, n = 0;
  unsigned char* photo = stbi_load(GLINTMASK_SOURCE_DIR "/.cache/photos/astronaut.png", &w, &h, &n, 4);
  ASSERT_TRUE(photo && w == 512 && h >= 288) << "the test photographs are fetched by scripts/setup.sh";
  std::vector<Rgba8> crop(512 * 288);
  for (int y = 0; y < 288; ++y)  // rows bottom to top
    std::copy_n(reinterpret_cast<Rgba8*>(photo) + size_t(287 - y) * 512, 512, &crop[size_t(y) * 512]);
  stbi_image_free(photo);
  gltest::InputTexture input(512, 288, crop);
  facetest::gFaces = GoldenFaces();
  for (int style = 2; style <= 9; ++style) {
    std::string name = face::kStyles[size_t(style)];
    std::replace(name.begin(), name.end(), ' ', '_');
    ExpectGolden(TopFirst(Render(float(style), &input)), kGoldenDir + name + ".png", name);
  }
}

// ---- whole frames with the framework's fields at work

// A bright figure (head and body, textured) walking right over a dark room, 4 pixels a frame from
// `start`: with Mask Source Luma Key it is the person.
std::vector<Rgba8> WalkingFigure(int step, int start = 90) {
  std::vector<Rgba8> px(size_t(kW) * kH, {18, 16, 24, 255});
  const int cx = start + 4 * step;
  for (int y = 0; y < kH; ++y)
    for (int x = 0; x < kW; ++x) {
      const int dx = x - cx, hy = y - 120;
      const bool head = dx * dx + hy * hy <= 18 * 18;
      const bool body = std::abs(dx) <= 26 && y >= 20 && y < 102;
      if (head || body)
        px[size_t(y) * kW + x] = {uint8_t(150 + (x * 7 + y * 3) % 90), uint8_t(110 + (x * 5) % 60), uint8_t(90 + (y * 11) % 70), 255};
    }
  return px;
}

// The head's face, or 24 faces over the frame, for frame `step`.
std::vector<FaceRecord> FramesFaces(int count, int step, int start = 90) {
  if (count == 1) return {FaceAt((start + 4 * step - 17) / float(kW), 104 / float(kH), 34 / float(kW), 34 / float(kH), 5)};
  std::vector<FaceRecord> faces;
  for (int i = 0; i < 24; ++i)
    faces.push_back(FaceAt(0.02f + 0.16f * float(i % 6) + 0.004f * step, 0.05f + 0.24f * float(i / 6), 0.1f, 0.18f, float(i + 1)));
  return faces;
}

// Every look, 8 frames of the walking figure through a new instance with the fields doing real
// work (Scope Person on a luma key, Motion Mode, Studio 3D, Inertia 2, debris), with one face and
// Solid debris, and with 24 faces and Sparks; and the default look with the figure coming in over
// the left edge, where the fields' taps reach past the picture. The last frame against its golden
// picture, with the tolerance of the looks' goldens. These pin whole frames while the passes are
// restructured. Known rounding: the body physics sums differences taken once per field texel and
// then interpolated, where they were taken between interpolated taps (a level at most).
TEST_F(LooksTest, WholeFramesOverAWalkingFigureMatchTheirGoldens) {
  gltest::OutputTarget out(kW, kH);
  struct Case {
    int style, faces, start;
    std::string suffix;
  };
  std::vector<Case> cases;
  for (int faces : {1, 24})
    for (int style = 0; style < int(face::kStyles.size()); ++style) cases.push_back({style, faces, 90, ""});
  cases.push_back({face::kDefaultStyle, 1, 6, "_edge"});
  for (const Case& c : cases) {
    std::string name = face::kStyles[size_t(c.style)];
    std::replace(name.begin(), name.end(), ' ', '_');
    name.append("_").append(std::to_string(c.faces)).append(c.suffix);
    out.Bind();
    testsupport::InProcessInstance inst(kW, kH);
    ASSERT_TRUE(inst.ok());
    for (auto [param, v] : {std::pair{"Style", float(c.style)}, {"Scope", 1.f}, {"Mask_Source", 1.f}, {"Luma_Key", 0.12f},
                            {"Motion_Mode", 1.f}, {"Studio_3D", 1.f}, {"Inertia", 2.f}, {"Debris", 1.f},
                            {"Material", c.faces == 1 ? 3.f : 9.f}, {"Labels", 1.f}, {"Clones", 12.f}})
      inst.Set(param, v);
    for (int step = 0; step < 8; ++step) {
      gltest::InputTexture in(kW, kH, WalkingFigure(step, c.start));
      facetest::gFaces = FramesFaces(c.faces, step, c.start);
      inst.SetTime(1.0 + step / 30.0);
      out.Bind();
      ASSERT_TRUE(inst.Process(in.desc(), out.fbo())) << name << " frame " << step;
    }
    ExpectGolden(TopFirst(out.Read()), kGoldenDir + "frames/" + name + ".png", name);
  }
  facetest::gFaces.clear();
}

// Studio 3D off, on and off again in one instance: each frame is the one a new instance with that
// setting draws (the program without the relighting is used only while it is off).
TEST_F(LooksTest, RelightingFollowsStudio3DOnAndOff) {
  facetest::gFaces = {FaceAt(0.35f, 0.2f, 0.3f, 0.6f)};
  auto settled = [](testsupport::InProcessInstance& inst, float studio) {  // past the fields' warm-up
    inst.Set("Studio_3D", studio);
    for (int frame = 0; frame < 3; ++frame) {
      out_->Bind();
      EXPECT_TRUE(inst.Process(gradient_->desc(), out_->fbo()));
    }
    return out_->Read();
  };
  auto fresh = [] {
    auto inst = std::make_unique<testsupport::InProcessInstance>(kW, kH);
    Configure(*inst);
    inst->Set("Style", 8.f);
    inst->SetTime(2.25);
    return inst;
  };
  auto differing = [](const std::vector<Rgba8>& a, const std::vector<Rgba8>& b) {
    size_t n = 0;
    for (size_t i = 0; i < a.size(); ++i) n += !Near(a[i], b[i], 2);
    return n;
  };
  auto inst = fresh();
  ASSERT_TRUE(inst->ok());
  const auto flat = settled(*inst, 0.f), relit = settled(*inst, 0.8f), flatAgain = settled(*inst, 0.f);
  EXPECT_GT(differing(flat, relit), flat.size() / 10) << "the relit frame differs from the flat one";
  EXPECT_EQ(differing(flat, flatAgain), 0u) << "flat again after a relit frame";
  auto relitFromTheStart = fresh();
  ASSERT_TRUE(relitFromTheStart->ok());
  EXPECT_EQ(differing(settled(*relitFromTheStart, 0.8f), relit), 0u)
      << "relit after a flat frame, as a new instance draws it";
}

// ---- every look, any faces

// 24 faces, among them the awkward ones: no size, eyes on one point, every landmark on one point,
// half outside the picture, barely visible, upside down.
std::vector<FaceRecord> AwkwardFaces() {
  std::vector<FaceRecord> faces;
  for (int i = 0; i < 24; ++i) faces.push_back(FaceAt(0.02f + 0.16f * float(i % 6), 0.05f + 0.24f * float(i / 6), 0.12f, 0.2f, float(i)));
  faces[1].box[2] = faces[1].box[0], faces[1].box[3] = faces[1].box[1];
  faces[2].eyes[2] = faces[2].eyes[0], faces[2].eyes[3] = faces[2].eyes[1];
  for (float* p : {faces[3].eyes, faces[3].nm}) p[0] = p[2] = faces[3].box[0], p[1] = p[3] = faces[3].box[1];
  faces[4] = FaceAt(-0.1f, 0.9f, 0.3f, 0.3f, 4);
  faces[5].info[0] = 0.05f;
  std::swap(faces[6].eyes[1], faces[6].nm[3]);
  return faces;
}

TEST_F(LooksTest, EveryLookDrawsAnOpaquePictureWith0To24Faces) {
  // The source is opaque and every look keeps its alpha (Face Card with its Background at full), so a
  // pixel that is not opaque is one where a NaN or an infinity was caught at the output.
  const std::vector<FaceRecord> sets[] = {{}, {FaceAt(0.35f, 0.2f, 0.3f, 0.6f)}, AwkwardFaces()};
  inst_->Set("Background", 1.f);
  for (int style = 0; style < int(face::kStyles.size()); ++style)
    for (const auto& faces : sets) {
      facetest::gFaces = faces;
      std::vector<Rgba8> px = Render(float(style));
      size_t holes = 0;
      for (const Rgba8& p : px) holes += p.a != 255;
      EXPECT_EQ(holes, 0u) << face::kStyles[style] << " with " << faces.size() << " faces";
    }
  inst_->Set("Background", 0.f);
}

// Every look, each bounding its faces or clones, draws the same pixels when its
// loops visit only the faces listed for the pixel's tile: awkward and turned faces, hex and font
// labels, the settings that widen the bounds most, full and scaled rendering.
TEST_F(LooksTest, FaceTilesChangeNoPixel) {
  std::vector<FaceRecord> faces = AwkwardFaces();
  for (int i = 7; i < 12; ++i) {  // eyes turned by up to 50 degrees
    FaceRecord& f = faces[size_t(i)];
    const float cx = 0.5f * (f.eyes[0] + f.eyes[2]), cy = 0.5f * (f.eyes[1] + f.eyes[3]), turn = 0.2f * float(i - 6);
    const float dx = 0.5f * (f.eyes[2] - f.eyes[0]);
    f.eyes[0] = cx - dx * std::cos(turn), f.eyes[1] = cy - dx * std::sin(turn) * kAspect;
    f.eyes[2] = cx + dx * std::cos(turn), f.eyes[3] = cy + dx * std::sin(turn) * kAspect;
  }
  // eyes close together in a wide box: the box's own elements (slices, brackets) reach farthest
  FaceRecord& narrow = faces[12];
  const float mid = 0.5f * (narrow.box[0] + narrow.box[2]);
  narrow.eyes[0] = mid - 0.005f, narrow.eyes[2] = mid + 0.005f;
  // the nose high above the mouth: a tall jaw and the dots far from it
  faces[13].nm[1] = faces[13].box[3] + 0.05f;
  facetest::gFaces = faces;
  const std::vector<std::pair<const char*, float>> widest = {
      {"Zoom", 2.f},      {"Offset", 3.f},    {"Veil_Width", 4.5f}, {"Veil_Height", 1.5f}, {"Label_Size", 3.f},
      {"Line_Width", 8.f}, {"Text_Zoom", 1.f}, {"Text_Sway", 1.f},   {"Text_Noise", 1.f},   {"Card_Size", 3.f},
      {"Card_Aspect", 0.4f}, {"Box_Pad", 1.f},    {"Band_Length", 1.5f}, {"Slices", 1.f}};
  auto frames = [](int style) {
    std::vector<std::vector<Rgba8>> px;
    for (bool tiles : {false, true, false}) {
      face::SetFaceTiles(tiles);
      px.push_back(Render(float(style)));
    }
    face::SetFaceTiles(true);
    return px;
  };
  struct Setup {
    bool wide;
    float labelMode, scale;  // "ID + Score": hex labels, "Names + XY": font labels; Render Scale Full or 75 %
  };
  for (const Setup& setup : {Setup{false, 0.f, 1.f}, Setup{true, 3.f, 1.f}, Setup{true, 0.f, 2.f}}) {
    inst_->Set("Render_Scale", setup.scale);
    inst_->Set("Label_Mode", setup.labelMode);
    for (const auto& [name, v] : widest)
      if (setup.wide) inst_->Set(name, v);
    for (int style = 0; style < int(face::kStyles.size()); ++style) {
      auto px = frames(style);
      ASSERT_EQ(px[0], px[2]) << "the same frame twice without tiles";
      size_t differing = 0;
      for (size_t i = 0; i < px[1].size(); ++i) differing += !Near(px[1][i], px[2][i], 0);
      EXPECT_EQ(differing, 0u) << face::kStyles[size_t(style)] << (setup.wide ? ", widest settings" : "")
                               << ", label mode " << setup.labelMode << ", scale " << setup.scale;
    }
  }
  inst_->Set("Render_Scale", 0.f);
  inst_->Set("Label_Mode", 0.f);
  for (auto [name, v] : {std::pair{"Zoom", 0.7f}, {"Offset", 1.f}, {"Veil_Width", 3.2f}, {"Veil_Height", 0.75f},
                         {"Label_Size", 1.f}, {"Line_Width", 2.f}, {"Text_Zoom", 0.3f}, {"Text_Sway", 0.3f},
                         {"Text_Noise", 0.2f}, {"Card_Size", 1.f}, {"Card_Aspect", 0.72f}, {"Box_Pad", 0.25f},
                         {"Band_Length", 0.3f}, {"Slices", 0.f}})
    inst_->Set(name, v);
}

// Eye Clone with no face to show (none, or one too faint) lists no clones and draws the whole pass
// with its faceless program: the same picture as its full program without tiles.
TEST_F(LooksTest, EyeCloneWithoutAVisibleFaceDrawsAsWithoutTiles) {
  for (const std::vector<FaceRecord>& faces : {std::vector<FaceRecord>{}, {FaceAt(0.3f, 0.3f, 0.3f, 0.4f, 1, 0.04f)}}) {
    facetest::gFaces = faces;
    face::SetFaceTiles(false);
    const std::vector<Rgba8> without = Render(2.f);
    face::SetFaceTiles(true);
    EXPECT_EQ(Render(2.f), without) << faces.size() << " faces";
  }
}

TEST_F(LooksTest, InstancesShareTheLookPrograms) {
  facetest::gFaces = {FaceAt(0.35f, 0.2f, 0.3f, 0.6f)};
  auto frames = [](testsupport::InProcessInstance& instance) {
    for (float style : {5.f, 3.f}) {
      instance.Set("Style", style);
      out_->Bind();
      ASSERT_TRUE(instance.Process(gradient_->desc(), out_->fbo()));
    }
  };
  testsupport::InProcessInstance a(kW, kH), b(kW, kH);
  ASSERT_TRUE(a.ok() && b.ok());
  frames(a);
  size_t cached = ffglex::CachedProgramCount();
  frames(b);
  EXPECT_EQ(ffglex::CachedProgramCount(), cached) << "the second instance builds no program of its own";
}

// ---- edge cases of single looks

TEST_F(LooksTest, PanelsShareTheWidthAndCapThePanelHalfWidth) {
  inst_->Set("Tint", 0.f);
  const float fx = 0.5f * kAspect, y = 0.86f;
  facetest::gFaces = {FaceAt(0.4f, 0.1f, 0.2f, 0.4f)};
  auto one = Render(4);
  auto none = RenderWithoutFaces(4);
  auto shows = [&](const std::vector<Rgba8>& px, float x) { return !Near(At(px, x, y), At(none, x, y), 6); };
  EXPECT_TRUE(shows(one, fx)) << "one face: the panel sits in the middle";
  EXPECT_TRUE(shows(one, fx + 0.1f));
  EXPECT_TRUE(shows(one, fx - 0.1f));
  EXPECT_FALSE(shows(one, fx + 0.13f)) << "the half width is capped at 0.11";
  EXPECT_FALSE(shows(one, fx - 0.13f));
  Rgba8 edge = At(one, fx + 0.11f, y);
  EXPECT_TRUE(edge.r > 200 && edge.g > 150 && edge.b < 110) << "yellow outline";

  facetest::gFaces.push_back(FaceAt(0.1f, 0.1f, 0.2f, 0.4f, 1));
  auto two = Render(4);
  EXPECT_TRUE(shows(two, kAspect / 4) && shows(two, 3 * kAspect / 4)) << "two faces: a slot each";
  EXPECT_FALSE(shows(two, fx)) << "between the two slots";
}

// A face whose box reaches the picture's top edge keeps its label in the picture: Labels changes
// about as many pixels as for the same face lower down (before, the label went over the edge and
// nearly nothing changed).
TEST_F(LooksTest, LabelsAtTheTopEdgeStayInsideThePicture) {
  struct Case {
    const char* look;
    int style;
    float labelMode;  // "ID + Score" (hex labels) or "Names" (font labels)
    float w, h;       // the face's size
  } cases[] = {
      {"Surveillance", 0, 0.f, 0.14f, 0.3f}, {"Surveillance", 0, 1.f, 0.14f, 0.3f},
      {"Crowd Color", 1, 1.f, 0.14f, 0.6f},   {"Panels", 4, 0.f, 0.14f, 0.3f},
      {"Face Card", 10, 1.f, 0.14f, 0.4f},
  };
  auto labelPixels = [](int style, float y, float w, float h) {
    facetest::gFaces = {FaceAt(0.4f, y, w, h, 3)};
    std::vector<Rgba8> on = Render(float(style));
    inst_->Set("Labels", 0.f);
    std::vector<Rgba8> off = Render(float(style));
    inst_->Set("Labels", 1.f);
    size_t n = 0;
    for (size_t i = 0; i < on.size(); ++i) n += !Near(on[i], off[i], 2);
    return n;
  };
  inst_->Set("Background", 1.f);
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.look << ", label mode " << c.labelMode);
    inst_->Set("Label_Mode", c.labelMode);
    const size_t lower = labelPixels(c.style, 0.3f - 0.5f * c.h, c.w, c.h);
    const size_t atTop = labelPixels(c.style, 0.995f - c.h, c.w, c.h);
    EXPECT_GT(lower, 40u);
    EXPECT_GE(double(atTop), 0.8 * double(lower));
  }
  inst_->Set("Label_Mode", 0.f);
  inst_->Set("Background", 0.f);
}

TEST_F(LooksTest, FeatureHackJawSlicesAndLabels) {
  inst_->Set("Zoom", 0.f);
  inst_->Set("Offset", 0.f);
  facetest::gFaces = {FaceAt(0.35f, 0.2f, 0.3f, 0.6f)};
  const FaceRecord& f = facetest::gFaces[0];
  const float ed = 0.36f * 0.3f * kAspect, mx = f.nm[2] * kAspect, my = f.nm[3];
  auto plain = RenderWithoutFaces(8);
  // inside the chin, below the mouth's cut-out
  const float jx = mx, jy = my - 0.1f * ed - 0.8f * 1.3f * ed;
  EXPECT_TRUE(Near(At(Render(8), jx, jy), {5, 5, 5, 255}, 1)) << "black jaw";
  inst_->Set("Jaw", 0.f);
  EXPECT_TRUE(Near(At(Render(8), jx, jy), At(plain, jx, jy), 0)) << "Jaw 0";

  // corner brackets on the box only with labels
  const float cx = f.box[0] * kAspect + 0.5f * kPx, cy = f.box[1] + 0.5f * kPx;
  Rgba8 bracket = At(Render(8), cx, cy);
  EXPECT_TRUE(bracket.g > 200 && bracket.b < 120) << "bracket colour";
  inst_->Set("Labels", 0.f);
  EXPECT_TRUE(Near(At(Render(8), cx, cy), At(plain, cx, cy), 0)) << "labels off: no bracket";

  // slices: the band of the face outside the cut-outs, shifted sideways only when Slices says so
  auto sliced = [&](float slices) {
    inst_->Set("Slices", slices);
    auto px = Render(8);
    int inBand = 0, moved = 0;
    const float fcx = 0.5f * (f.box[0] + f.box[2]) * kAspect, fcy = 0.5f * (f.box[1] + f.box[3]);
    const float bw = (f.box[2] - f.box[0]) * kAspect, bh = f.box[3] - f.box[1];
    for (int y = 0; y < kH; ++y)
      for (int x = 0; x < kW; ++x) {
        float Px = (x + 0.5f) * kPx, Py = (y + 0.5f) * kPx;
        if (std::abs(Py - fcy) >= 0.33f * bh || std::abs(Px - fcx) >= 0.68f * bw) continue;
        bool cut = false;
        for (auto [ex, ey, hx, hy] : {std::array{f.eyes[0], f.eyes[1], 0.38f, 0.24f}, {f.eyes[2], f.eyes[3], 0.38f, 0.24f},
                                      {f.nm[2], f.nm[3], 0.72f, 0.42f}})
          cut |= std::abs(Px - ex * kAspect) < hx * ed + 2 * kPx && std::abs(Py - ey) < hy * ed + 2 * kPx;
        if (cut) continue;
        ++inBand;
        moved += !Near(px[size_t(y) * kW + x], plain[size_t(y) * kW + x], 2);
      }
    return double(moved) / std::max(inBand, 1);
  };
  EXPECT_EQ(sliced(0.f), 0.0) << "Slices 0 never slices";
  EXPECT_GT(sliced(1.f), 0.5) << "Slices 1 slices every face";
}

TEST_F(LooksTest, FeatureHackWithEyesOnOnePointStaysSmall) {
  facetest::gFaces = {FaceAt(0.35f, 0.2f, 0.3f, 0.6f)};
  auto& f = facetest::gFaces[0];
  f.eyes[2] = f.eyes[0], f.eyes[3] = f.eyes[1];
  auto px = Render(8), plain = RenderWithoutFaces(8);
  size_t changed = 0;
  for (size_t i = 0; i < px.size(); ++i) changed += !Near(px[i], plain[i], 2);
  EXPECT_GT(changed, 0u);
  EXPECT_LT(changed, px.size() / 200) << "cut-outs, jaw and dots shrink with the eye distance";
}

TEST_F(LooksTest, FlowerVeilDensity0DrawsNoBlossom) {
  facetest::gFaces = {FaceAt(0.35f, 0.2f, 0.3f, 0.6f)};
  auto full = Render(9);
  inst_->Set("Density", 0.f);
  auto none = Render(9), plain = RenderWithoutFaces(9);
  EXPECT_EQ(0, std::memcmp(none.data(), plain.data(), plain.size() * sizeof(Rgba8)));
  EXPECT_NE(0, std::memcmp(full.data(), plain.data(), plain.size() * sizeof(Rgba8)));
}

}  // namespace
