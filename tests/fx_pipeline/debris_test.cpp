// Debris through the whole frame: the effect drawn offscreen, pieces thrown off a moving square and
// composited over and under the picture.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>

#include "gl_frame.h"
#include "gl_test.h"
#include "in_process_plugin.h"
#include "probe_effect.h"
#include "render_target.h"

namespace {

using gltest::Rgba8;
using DebrisTest = testsupport::GLTest;
using Instance = testsupport::InProcessInstance;

constexpr int W = 192, H = 108;
constexpr float kSolid = 3, kGasFire = 7;  // Material options

struct Box {
  int x0, y0, x1, y1;  // half-open, rows from the bottom
  bool Near(int x, int y, int margin) const {
    return x >= x0 - margin && x < x1 + margin && y >= y0 - margin && y < y1 + margin;
  }
};

// Opaque red boxes on a transparent background; with Scope "Person" and the alpha mask they are the
// person.
std::vector<Rgba8> Scene(std::initializer_list<Box> boxes) {
  std::vector<Rgba8> px(size_t(W) * H, {0, 0, 0, 0});
  for (const Box& b : boxes)
    for (int y = std::max(0, b.y0); y < std::min(H, b.y1); ++y)
      for (int x = std::max(0, b.x0); x < std::min(W, b.x1); ++x) px[size_t(y) * W + x] = {230, 60, 40, 255};
  return px;
}

struct DebrisPixels {
  int count = 0, nearStill = 0;
  double meanY = 0;
};

// Pixels drawn outside both boxes (and `margin` pixels around them) are debris (or the floor shadow,
// kept out by the bottom rows).
DebrisPixels Measure(const std::vector<Rgba8>& px, const Box& still, const Box& moving, int margin = 1) {
  DebrisPixels d;
  for (int y = 8; y < H; ++y)
    for (int x = 0; x < W; ++x) {
      if (px[size_t(y) * W + x].a == 0 || still.Near(x, y, margin) || moving.Near(x, y, margin)) continue;
      ++d.count;
      d.meanY += y;
      if (still.Near(x, y, 12)) ++d.nearStill;
    }
  if (d.count) d.meanY /= d.count;
  return d;
}

class ProbeScene {
 public:
  explicit ProbeScene(float material) : out_(W, H) {
    fxtest::gConfig = {"void main() { fragColor = srcPM( i_uv / maxUV ); }\n"};
    out_.Bind();
    inst_ = std::make_unique<Instance>(W, H);
    inst_->Set("Scope", 1);        // Person
    inst_->Set("Mask_Source", 0);  // alpha
    inst_->Set("Material", material);
    inst_->Set("Debris", 1);
  }
  bool ok() const { return inst_->ok(); }
  Instance& instance() { return *inst_; }
  // `magenta`: the host's framebuffer is cleared to opaque magenta first, so a frame the effect does
  // not draw shows.
  std::vector<Rgba8> Frame(const std::vector<Rgba8>& picture, double dt = 1.0 / 60, bool magenta = false) {
    gltest::InputTexture in(W, H, picture);
    inst_->SetTime(t_ += dt);
    out_.Bind();
    if (magenta) {
      glClearColor(1, 0, 1, 1);
      glClear(GL_COLOR_BUFFER_BIT);
      glClearColor(0, 0, 0, 0);
    }
    EXPECT_TRUE(inst_->Process(in.desc(), out_.fbo()));
    return out_.Read();
  }
  // `frames` frames of `moving` gliding right 3 pixels a frame beside `still`; the last frame's debris.
  DebrisPixels MoveRight(const Box& still, Box& moving, int frames) {
    DebrisPixels d;
    for (int f = 0; f < frames; ++f) {
      moving.x0 += 3, moving.x1 += 3;
      d = Measure(Frame(Scene({still, moving})), still, moving);
    }
    return d;
  }

 private:
  gltest::OutputTarget out_;
  std::unique_ptr<Instance> inst_;
  double t_ = 0;
};

// A square moving right next to a still one: pieces come off the moving square only, and once it
// stops they fall ("Solid") or rise ("Gas Fire").
TEST_F(DebrisTest, PiecesComeOffTheMovingEdgeThenFallOrRise) {
  const Box still{15, 40, 45, 70};
  struct Case {
    const char* what;
    float material;
    int direction;  // of the mean height once the square stops
  } cases[] = {{"Solid", kSolid, -1}, {"Gas Fire", kGasFire, +1}};
  for (const Case& c : cases) {
    ProbeScene scene(c.material);
    ASSERT_TRUE(scene.ok());
    Box moving{70, 40, 100, 70};
    DebrisPixels d;
    for (int f = 0; f < 12; ++f) {
      moving.x0 += 3, moving.x1 += 3;
      d = Measure(scene.Frame(Scene({still, moving})), still, moving);
      EXPECT_EQ(d.nearStill, 0) << c.what << ", frame " << f << ": nothing comes off the still square";
    }
    EXPECT_GT(d.count, 100) << c.what;
    double startY = d.meanY;
    for (int f = 0; f < 8; ++f) d = Measure(scene.Frame(Scene({still, moving})), still, moving);
    EXPECT_GT(d.count, 50) << c.what;
    EXPECT_GT((d.meanY - startY) * c.direction, 4.0) << c.what << ": from " << startY << " to " << d.meanY;
  }
}

// With no piece alive the composite shows the effect picture exactly as the plain path does, at full
// and at reduced render scale.
TEST_F(DebrisTest, WithoutPiecesTheCompositeIsThePlainPicture) {
  const auto picture = Scene({{15, 40, 45, 70}, {80, 20, 130, 90}});
  for (float renderScale : {1.f, 3.f}) {  // Full, 50%
    std::vector<Rgba8> frames[2];
    for (int on = 0; on < 2; ++on) {
      ProbeScene scene(kSolid);
      ASSERT_TRUE(scene.ok());
      scene.instance().Set("Render_Scale", renderScale);
      scene.instance().Set("Debris", on ? 1.f : 0.f);
      for (int f = 0; f < 3; ++f) frames[on] = scene.Frame(picture);  // a still picture throws nothing
      if (on) {  // the composite path is really the one drawing: the same instance throws pieces on a move
        const Box still{15, 40, 45, 70};
        Box moving{80, 20, 130, 90};
        EXPECT_GT(scene.MoveRight(still, moving, 8).count, 0) << "render scale option " << renderScale << ": debris engaged";
      }
    }
    int differing = 0;
    for (size_t i = 0; i < frames[0].size(); ++i)
      differing += std::memcmp(&frames[0][i], &frames[1][i], sizeof(Rgba8)) != 0;
    EXPECT_EQ(differing, 0) << "render scale option " << renderScale;
  }
}

// The composite's tile lists cannot be made (the driver is out of memory): every frame still shows the
// picture, without debris, and debris stays off until the instance is made again: it then draws
// exactly what an instance with debris off draws.
TEST_F(DebrisTest, ACompositeWithoutItsTileListsStillShowsThePicture) {
  const auto picture = Scene({{15, 40, 45, 70}, {80, 20, 130, 90}});
  const Box still{15, 40, 45, 70};
  auto moving = [](int f) { return Box{70 + 3 * f, 40, 100 + 3 * f, 70}; };
  auto same = [](const std::vector<Rgba8>& a, const std::vector<Rgba8>& b) {
    return a.size() == b.size() && std::memcmp(a.data(), b.data(), a.size() * sizeof(Rgba8)) == 0;
  };
  // Debris off: three still frames, then a square on the move.
  std::vector<Rgba8> plainStill;
  std::vector<std::vector<Rgba8>> plainMoving;
  {
    ProbeScene scene(kSolid);
    ASSERT_TRUE(scene.ok());
    scene.instance().Set("Debris", 0.f);
    for (int f = 0; f < 3; ++f) plainStill = scene.Frame(picture, 1.0 / 60, true);
    for (int f = 0; f < 12; ++f) plainMoving.push_back(scene.Frame(Scene({still, moving(f)}), 1.0 / 60, true));
  }
  // The tile lists: one RGBA32F texel per 16 x 16 pixels of the viewport.
  fx::SetRenderTargetFailureForTests(
      [](int w, int h, GLenum format) { return format == GL_RGBA32F && w == (W + 15) / 16 && h == (H + 15) / 16; });
  ProbeScene scene(kSolid);
  ASSERT_TRUE(scene.ok());
  for (int f = 0; f < 3; ++f) EXPECT_TRUE(same(scene.Frame(picture, 1.0 / 60, true), plainStill)) << "frame " << f;
  fx::SetRenderTargetFailureForTests(nullptr);
  for (int f = 0; f < 12; ++f)
    EXPECT_TRUE(same(scene.Frame(Scene({still, moving(f)}), 1.0 / 60, true), plainMoving[size_t(f)]))
        << "moving frame " << f << ": debris stays off until the instance is made again";
}

// Pieces in flight survive a change of render scale and a pause in Material "None" (nothing drawn,
// nothing simulated): on a still picture, where nothing new comes off, they show again at once.
TEST_F(DebrisTest, PiecesSurviveAScaleChangeAndAPauseInNone) {
  ProbeScene scene(kSolid);
  ASSERT_TRUE(scene.ok());
  scene.instance().Set("Inertia", 0);  // the picture stays where it is once the square stops
  const Box still{15, 40, 45, 70};
  Box moving{70, 40, 100, 70};
  scene.MoveRight(still, moving, 12);
  const auto picture = Scene({still, moving});
  ASSERT_GT(Measure(scene.Frame(picture), still, moving).count, 100);
  scene.instance().Set("Material", 0);  // None
  for (int f = 0; f < 3; ++f) EXPECT_EQ(Measure(scene.Frame(picture), still, moving).count, 0) << "None, frame " << f;
  scene.instance().Set("Material", kSolid);
  EXPECT_GT(Measure(scene.Frame(picture), still, moving).count, 50) << "back from None";
  // at half scale the boxes' edges are soft for a few pixels
  scene.instance().Set("Render_Scale", 3);  // 50%
  EXPECT_GT(Measure(scene.Frame(picture), still, moving, 4).count, 50) << "after the scale change";
}

// An instance that threw pieces leaves no texture, framebuffer, program or buffer behind.
TEST_F(DebrisTest, ReleaseFreesEveryDebrisObject) {
  const gltest::NameCounts names = gltest::CountNames();
  {
    ProbeScene scene(kSolid);
    ASSERT_TRUE(scene.ok());
    const Box still{15, 40, 45, 70};
    Box moving{70, 40, 100, 70};
    ASSERT_GT(scene.MoveRight(still, moving, 10).count, 0);
  }
  EXPECT_EQ(gltest::CountNames(), names);
}

}  // namespace
