// The debris simulation step on llvmpipe: pieces written into the state textures by hand, one step run
// over hand-made fields, the new state read back.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <functional>

#include "debris.h"
#include "gl_frame.h"
#include "gl_test.h"

namespace {

using fx::DebrisFrame;
using fx::kDebrisPieces;

constexpr int W = 160, H = 90;  // effect image; aspect 16:9
enum Row { kFragment, kSolid, kLeaf, kWater, kViscous, kGasFire, kLight, kSparks, kSandDust, kDigital };

// One piece as stored: s0 position, velocity; s1 life, gravity, angle, spin; s2 size, phase, spawned,
// life scale; s3 depth, depth velocity, tilt, tilt speed.
struct Piece {
  float x = 0, y = 0, vx = 0, vy = 0;
  float life = 0, gravity = 0, angle = 0, spin = 0;
  float size = 0, phase = 0, spawned = 0, lifeScale = 0;
  float z = 0, vz = 0, tilt = 0, tiltSpeed = 0;
};
using Pieces = std::array<Piece, kDebrisPieces>;

// A 64 x 64 float texture filled from a function of uv.
class FieldTexture {
 public:
  explicit FieldTexture(std::function<std::array<float, 4>(float u, float v)> f) {
    std::vector<float> data(64 * 64 * 4);
    for (int y = 0; y < 64; ++y)
      for (int x = 0; x < 64; ++x) {
        auto c = f((x + 0.5f) / 64, (y + 0.5f) / 64);
        std::copy(c.begin(), c.end(), &data[(y * 64 + x) * 4]);
      }
    glGenTextures(1, &name_);
    glBindTexture(GL_TEXTURE_2D, name_);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA32F, 64, 64, 0, GL_RGBA, GL_FLOAT, data.data());
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    glBindTexture(GL_TEXTURE_2D, 0);
  }
  explicit FieldTexture(std::array<float, 4> c) : FieldTexture([c](float, float) { return c; }) {}
  ~FieldTexture() { glDeleteTextures(1, &name_); }
  FieldTexture(const FieldTexture&) = delete;
  FieldTexture& operator=(const FieldTexture&) = delete;
  GLuint name() const { return name_; }

 private:
  GLuint name_ = 0;
};

class DebrisSimTest : public testsupport::GLTest {
 protected:
  void SetUp() override { ASSERT_TRUE(quad_.Initialise()); }
  void TearDown() override {
    layer_.Release();
    quad_.Release();
    GLTest::TearDown();
  }

  // One debris frame: the effect image filled with `picture` (premultiplied), `pieces` written in
  // first when given, then the step and the composite; returns the new state.
  Pieces Step(const DebrisFrame& frame, const Pieces* pieces = nullptr, std::array<float, 4> picture = {1, 0, 0, 1}) {
    const fx::RenderTarget* image = layer_.Prepare(W, H);
    EXPECT_NE(image, nullptr);
    if (!image) return {};
    glBindFramebuffer(GL_FRAMEBUFFER, image->fbo);
    glClearColor(picture[0], picture[1], picture[2], picture[3]);
    glClear(GL_COLOR_BUFFER_BIT);
    if (pieces) Write(*pieces);
    out_.Bind();
    layer_.Run(frame, quad_);
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    return Read();
  }

  DebrisFrame Frame(Row row, const FieldTexture& field, const FieldTexture& physics, const FieldTexture* motion,
                    float amount) const {
    DebrisFrame f;
    f.field = field.name();
    f.physics = physics.name();
    f.motion = motion ? motion->name() : 0;
    f.materialRow = row;
    f.amount = amount;
    f.viewport[2] = W, f.viewport[3] = H;
    return f;
  }

  void Write(const Pieces& p) {
    for (int k = 0; k < 4; ++k) {
      std::vector<float> texels(kDebrisPieces * 4);
      for (int i = 0; i < kDebrisPieces; ++i) std::copy_n(&p[i].x + 4 * k, 4, &texels[i * 4]);
      glBindTexture(GL_TEXTURE_2D, layer_.StateTexture(k));
      glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, kDebrisPieces, 1, GL_RGBA, GL_FLOAT, texels.data());
    }
    glBindTexture(GL_TEXTURE_2D, 0);
  }

  Pieces Read() const {
    Pieces p{};
    for (int k = 0; k < 4; ++k) {
      std::vector<float> texels(kDebrisPieces * 4);
      glBindTexture(GL_TEXTURE_2D, layer_.StateTexture(k));
      glGetTexImage(GL_TEXTURE_2D, 0, GL_RGBA, GL_FLOAT, texels.data());
      for (int i = 0; i < kDebrisPieces; ++i) std::copy_n(&texels[i * 4], 4, &p[i].x + 4 * k);
    }
    glBindTexture(GL_TEXTURE_2D, 0);
    return p;
  }

  fx::DebrisLayer layer_;
  ffglex::ScreenQuad quad_;
  gltest::OutputTarget out_{W, H};
};

int CountSpawned(const Pieces& p) {
  int n = 0;
  for (const Piece& q : p) n += q.spawned > 0.5f;
  return n;
}

// Fields where every point is on a moving outline: b half way, the body moving right fast, motion on.
const std::array<float, 4> kOutline{0, 0, 0.5f, 0}, kMovingRight{0.5f, 0, 0, 0}, kMotion{1, 0, 0, 1};

TEST_F(DebrisSimTest, SpawnRules) {
  struct Case {
    const char* what;
    Row row;
    std::array<float, 4> field, physics, motion;
    bool withMotion;
    float alpha, amount;
    int minSpawned, maxSpawned;
  } cases[] = {
      {"on a moving outline, chance 0.6", kSolid, kOutline, kMovingRight, kMotion, true, 1, 1, 45, 70},
      {"the chance scales with Debris", kSolid, kOutline, kMovingRight, kMotion, true, 1, 0.1f, 1, 12},
      {"chance capped at 0.95", kSandDust, kOutline, kMovingRight, kMotion, true, 1, 1, 84, 95},
      {"edge 0.4 is on the outline", kSolid, {0, 0, 0.2f, 0}, kMovingRight, kMotion, true, 1, 1, 45, 70},
      {"edge 0.2 is not", kSolid, {0, 0, 0.9f, 0}, kMovingRight, kMotion, true, 1, 1, 0, 0},
      {"no motion there", kSolid, kOutline, kMovingRight, {0.2f, 0, 0, 1}, true, 1, 1, 0, 0},
      {"without motion fields motion is not asked", kSolid, kOutline, kMovingRight, {}, false, 1, 1, 45, 70},
      {"the picture is too transparent", kSolid, kOutline, kMovingRight, kMotion, true, 0.5f, 1, 0, 0},
      {"the body moves too slowly", kSolid, kOutline, {0.02f, 0.02f, 0, 0}, kMotion, true, 1, 1, 0, 0},
      {"Debris 0", kSolid, kOutline, kMovingRight, kMotion, true, 1, 0, 0, 0},
  };
  for (const Case& c : cases) {
    layer_.Release();  // fresh, all pieces dead
    FieldTexture field(c.field), physics(c.physics), motion(c.motion);
    Pieces after = Step(Frame(c.row, field, physics, c.withMotion ? &motion : nullptr, c.amount), nullptr,
                        {c.alpha, 0, 0, c.alpha});
    int n = CountSpawned(after);
    EXPECT_GE(n, c.minSpawned) << c.what;
    EXPECT_LE(n, c.maxSpawned) << c.what;
  }
}

// A piece is born with its life, its tile flag and values within the material's ranges.
TEST_F(DebrisSimTest, NewPiecesFollowTheirMaterial) {
  FieldTexture field(kOutline), physics(kMovingRight), motion(kMotion);
  for (Row row : {kSolid, kGasFire, kFragment, kSparks}) {
    layer_.Release();
    const fx::DebrisMaterial& m = fx::kDebrisMaterials[row];
    Pieces after = Step(Frame(row, field, physics, &motion, 1));
    ASSERT_GT(CountSpawned(after), 0) << row;
    for (const Piece& p : after) {
      if (p.spawned < 0.5f) {
        EXPECT_EQ(p.life, 0.f);
        continue;
      }
      EXPECT_EQ(p.life, 1.f);
      EXPECT_EQ(p.z, 0.f);
      EXPECT_TRUE(p.x >= 0 && p.x <= 1 && p.y >= 0 && p.y <= 1) << p.x << " " << p.y;
      EXPECT_GE(p.size, 0.4f * m.mSizeMin - 1e-6f);
      EXPECT_LE(p.size, 2.f * m.mSizeMax + 1e-6f);
      EXPECT_GE(p.lifeScale, 0.6f);
      EXPECT_LE(p.lifeScale, 1.4f);
      if (m.mG >= 0 && m.mG < 0.5f) {  // a gentle drift
        EXPECT_GE(p.gravity, 0.02f);
        EXPECT_LE(p.gravity, 0.14f);
      } else {
        EXPECT_NEAR(p.gravity / m.mG, 1.f, 0.2f + 1e-5f) << row;
      }
      EXPECT_GT(p.vx, 0.f) << "the body moves right and the piece inherits it";
    }
  }
}

// A new piece's tile is cut from the picture under it at birth and kept while it lives.
TEST_F(DebrisSimTest, TilesAreCutAtBirthAndKept) {
  FieldTexture field(kOutline), physics(kMovingRight), motion(kMotion);
  auto tiles = [&] {
    std::vector<gltest::Rgba8> atlas(fx::kAtlasW * fx::kAtlasH);
    glBindTexture(GL_TEXTURE_2D, layer_.StateTexture(4));
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glGetTexImage(GL_TEXTURE_2D, 0, GL_RGBA, GL_UNSIGNED_BYTE, atlas.data());
    glBindTexture(GL_TEXTURE_2D, 0);
    return atlas;
  };
  auto centre = [](const std::vector<gltest::Rgba8>& atlas, int piece) {
    return atlas[size_t((piece / 12) * 32 + 16) * fx::kAtlasW + (piece % 12) * 32 + 16];
  };
  Pieces born = Step(Frame(kSolid, field, physics, &motion, 1), nullptr, {0, 0, 1, 1});
  auto atlas = tiles();
  for (int i = 0; i < kDebrisPieces; ++i) {
    gltest::Rgba8 c = centre(atlas, i);
    if (born[i].spawned > 0.5f) EXPECT_TRUE(c.b == 255 && c.a == 255 && c.r == 0) << "piece " << i;
    else EXPECT_EQ(c.a, 0) << "piece " << i;
  }
  Step(Frame(kSolid, field, physics, &motion, 0), nullptr, {0, 1, 0, 1});  // a green picture, no births
  atlas = tiles();
  for (int i = 0; i < kDebrisPieces; ++i) {
    if (born[i].spawned > 0.5f) {
      EXPECT_EQ(centre(atlas, i).b, 255) << "piece " << i << " keeps its tile";
    }
  }
}

// Water drips off the underside of a part that does not move.
TEST_F(DebrisSimTest, DripsFallStraightDown) {
  // b grows upwards: the outline's outward normal points down
  FieldTexture field([](float, float v) { return std::array<float, 4>{0, 0, 0.3f + 0.4f * v, 0}; });
  FieldTexture still(std::array<float, 4>{}), motion(kMotion);
  Pieces after = Step(Frame(kWater, field, still, &motion, 1));
  int drips = CountSpawned(after);
  EXPECT_GT(drips, 0);
  EXPECT_LT(drips, 40) << "three drips in four are rejected";
  for (const Piece& p : after)
    if (p.spawned > 0.5f) {
      EXPECT_EQ(p.vx, 0.f);
      EXPECT_FLOAT_EQ(p.vy, -0.05f);
      EXPECT_EQ(p.vz, 0.f);
    }
  layer_.Release();
  after = Step(Frame(kSolid, field, still, &motion, 1));
  EXPECT_EQ(CountSpawned(after), 0) << "materials without drip need a moving body";
}

// One live piece, one step: how it moves, bounces and dies.
TEST_F(DebrisSimTest, MotionRules) {
  const float dt = 1.f / 60.f;
  auto piece = [](float x, float y, float vx, float vy, float gravity) {
    Piece p;
    p.x = x, p.y = y, p.vx = vx, p.vy = vy;
    p.life = 0.9f, p.gravity = gravity, p.size = 0.02f, p.lifeScale = 1.f;
    return p;
  };
  struct Case {
    const char* what;
    Row row;
    float collide, ground;
    Piece before;
    std::function<void(const Piece&, const Piece&)> check;
  } cases[] = {
      {"falls towards its terminal velocity", kSolid, 1, 1, piece(0.5f, 0.5f, 0, 0, 4.9f),
       [](const Piece& b, const Piece& a) {
         EXPECT_LT(a.vy, 0.f);
         EXPECT_LT(a.y, b.y);
         EXPECT_GT(a.vy, -4.9f * 2.5f);
       }},
      {"Gas Fire rises", kGasFire, 1, 1, piece(0.5f, 0.5f, 0, 0, -0.9f),
       [](const Piece& b, const Piece& a) {
         EXPECT_GT(a.vy, 0.f);
         EXPECT_GT(a.y, b.y);
       }},
      {"bounces off the floor", kSolid, 1, 1, piece(0.5f, 0.02f, 0.2f, -1.f, 4.9f),
       [](const Piece& b, const Piece& a) {
         EXPECT_FLOAT_EQ(a.y, 0.03f + b.size / 2);
         EXPECT_GT(a.vy, 0.3f) << "about 0.45 of the fall speed";
         EXPECT_LT(a.vy, 0.5f);
         EXPECT_LT(a.vx, 0.2f * (1 - 0.7f * 0.3f)) << "floor friction";
       }},
      {"a slow bounce stops", kSolid, 1, 1, piece(0.5f, 0.02f, 0, 0, 4.9f),
       [](const Piece& b, const Piece& a) {
         EXPECT_FLOAT_EQ(a.y, 0.03f + b.size / 2);
         EXPECT_EQ(a.vy, 0.f);
       }},
      {"Ground 0: no floor", kSolid, 1, 0, piece(0.5f, 0.02f, 0, -1.f, 4.9f),
       [](const Piece& b, const Piece& a) { EXPECT_LT(a.y, b.y); }},
      {"Collide 0: no floor", kSolid, 0, 1, piece(0.5f, 0.02f, 0, -1.f, 4.9f),
       [](const Piece& b, const Piece& a) { EXPECT_LT(a.y, b.y); }},
      {"Light has no floor", kLight, 1, 1, piece(0.5f, 0.02f, 0, -1.f, 0.1f),
       [](const Piece& b, const Piece& a) { EXPECT_LT(a.y, b.y); }},
      {"Light has no walls", kLight, 1, 1, piece(1.005f, 0.5f, 0.5f, 0, 0.1f),
       [](const Piece& b, const Piece& a) {
         EXPECT_GT(a.x, b.x);
         EXPECT_GT(a.vx, 0.f);
       }},
      {"the right wall reflects", kSolid, 1, 1, piece(1.005f, 0.5f, 0.5f, 0, 4.9f),
       [](const Piece&, const Piece& a) {
         EXPECT_EQ(a.x, 1.f);
         EXPECT_LT(a.vx, 0.f);
       }},
      {"the left wall reflects", kSolid, 1, 1, piece(-0.005f, 0.5f, -0.5f, 0, 4.9f),
       [](const Piece&, const Piece& a) {
         EXPECT_EQ(a.x, 0.f);
         EXPECT_GT(a.vx, 0.f);
       }},
      {"Collide 0: no walls", kSolid, 0, 1, piece(1.005f, 0.5f, 0.5f, 0, 4.9f),
       [](const Piece& b, const Piece& a) { EXPECT_GT(a.x, b.x); }},
      {"life runs out over mLife times the life scale", kSolid, 1, 1, piece(0.5f, 0.5f, 0, 0, 4.9f),
       [dt](const Piece& b, const Piece& a) { EXPECT_NEAR(a.life, b.life - dt / 2.2f, 1e-6f); }},
      {"leaving the picture kills", kSolid, 0, 1, piece(0.5f, -0.199f, 0, -1.f, 4.9f),
       [](const Piece&, const Piece& a) { EXPECT_EQ(a.life, 0.f); }},
      {"above the picture lives on", kGasFire, 1, 1, piece(0.5f, 1.3f, 0, 0, -0.9f),
       [](const Piece&, const Piece& a) { EXPECT_GT(a.life, 0.f); }},
  };
  FieldTexture empty(std::array<float, 4>{}), still(std::array<float, 4>{});
  for (const Case& c : cases) {
    layer_.Release();
    Pieces before{};
    before[7] = c.before;
    DebrisFrame f = Frame(c.row, empty, still, nullptr, 0);
    f.dt = dt, f.collide = c.collide, f.ground = c.ground;
    Pieces after = Step(f, &before);
    SCOPED_TRACE(c.what);
    c.check(before[7], after[7]);
    EXPECT_EQ(after[7].spawned, 0.f);
    EXPECT_EQ(after[6].life, 0.f) << "dead pieces stay dead with Debris 0";
  }
}

// The drag is integrated exactly: two steps of dt land where one step of 2 dt does.
TEST_F(DebrisSimTest, FallIsFrameRateIndependent) {
  FieldTexture empty(std::array<float, 4>{});
  Pieces start{};
  start[0].x = 0.5f, start[0].y = 0.9f, start[0].vx = 0.3f, start[0].vy = 0.5f;
  start[0].life = 0.9f, start[0].gravity = 4.9f, start[0].size = 0.015f, start[0].lifeScale = 1;
  DebrisFrame f = Frame(kSolid, empty, empty, nullptr, 0);
  f.dt = 1.f / 30.f;
  Piece once = Step(f, &start)[0];
  layer_.Release();
  f.dt = 1.f / 60.f;
  Step(f, &start);
  Piece twice = Step(f)[0];
  EXPECT_NEAR(once.y, twice.y, 1e-5f);
  EXPECT_NEAR(once.vy, twice.vy, 1e-4f);
  EXPECT_NEAR(once.x, twice.x, 1e-5f);
}

// Inside the body a piece moving into it is turned back and pushed out along the outline's normal.
TEST_F(DebrisSimTest, BodyCollision) {
  // inside everywhere; b falls to the right, so the outward normal points right
  FieldTexture body([](float u, float) { return std::array<float, 4>{1, 0.5f, 0.8f - 0.4f * u, 0}; });
  FieldTexture still(std::array<float, 4>{});
  Pieces before{};
  before[3].x = 0.5f, before[3].y = 0.5f, before[3].vx = -0.6f;
  before[3].life = 0.9f, before[3].gravity = 0.05f, before[3].size = 0.02f, before[3].lifeScale = 1;
  auto step = [&](float collide, float z) {
    layer_.Release();
    before[3].z = z;
    DebrisFrame f = Frame(kSolid, body, still, nullptr, 0);
    f.collide = collide;
    return Step(f, &before)[3];
  };
  Piece passes = step(0, 0);
  EXPECT_LT(passes.vx, 0.f) << "Collide 0";
  EXPECT_LT(passes.x, 0.5f);
  Piece inFront = step(1, 0.5f);
  EXPECT_EQ(inFront.vx, passes.vx) << "a piece well in front of the body passes it";
  EXPECT_EQ(inFront.x, passes.x);
  layer_.Release();
  DebrisFrame light = Frame(kLight, body, still, nullptr, 0);
  Piece glint = Step(light, &before)[3];
  EXPECT_LT(glint.vx, 0.f) << "Light goes through the body";
  EXPECT_LT(glint.x, 0.5f);
  Piece bounced = step(1, 0);
  EXPECT_GT(bounced.vx, 0.f) << "reflected";
  EXPECT_LT(bounced.vx, 0.6f * 0.45f + 0.01f) << "with the material's restitution";
  EXPECT_NEAR(bounced.x - passes.x, 0.004f / (16.f / 9.f), 1e-4f) << "pushed out along the normal";
  EXPECT_GT(bounced.tiltSpeed, 0.f) << "the impact tumbles it";
}

// One grain drawn where its state says, whole across the tiles it straddles, behind an opaque picture
// only when it is not nearer than the picture.
TEST_F(DebrisSimTest, CompositeDrawsAPieceWhereItIs) {
  FieldTexture empty(std::array<float, 4>{});
  struct Case {
    float z, pictureAlpha;
    bool visible;
  } cases[] = {{0, 0, true}, {0, 1, false}, {-0.5f, 1, true}};
  for (const Case& c : cases) {
    layer_.Release();
    Pieces pieces{};
    Piece& p = pieces[40];
    // centre on the corner of four 16-pixel tiles after one step of a slow fall
    p.x = 0.5f, p.y = 48.f / H, p.life = 0.9f, p.gravity = 0.03f, p.size = 0.1f, p.lifeScale = 1, p.z = c.z;
    DebrisFrame f = Frame(kSandDust, empty, empty, nullptr, 0);
    f.dt = 1.f / 240.f;
    Pieces after = Step(f, &pieces, {0, 0, c.pictureAlpha, c.pictureAlpha});  // blue or transparent
    std::vector<gltest::Rgba8> px = out_.Read();
    int x0 = W, x1 = -1, y0 = H, y1 = -1;
    for (int y = 0; y < H; ++y)
      for (int x = 0; x < W; ++x) {
        gltest::Rgba8 q = px[size_t(y) * W + x];
        bool piece = c.pictureAlpha > 0 ? q.b < 250 : q.a > 0;
        if (!piece) continue;
        x0 = std::min(x0, x), x1 = std::max(x1, x), y0 = std::min(y0, y), y1 = std::max(y1, y);
      }
    SCOPED_TRACE(testing::Message() << "z " << c.z << ", picture alpha " << c.pictureAlpha);
    if (!c.visible) {
      EXPECT_EQ(x1, -1);
      continue;
    }
    ASSERT_GE(x1, 0);
    float persp = 2.f / (2.f + c.z);
    float cx = (W / 2.f) + (after[40].x - 0.5f) * W * persp, cy = H / 2.f + (after[40].y - 0.5f) * H * persp;
    EXPECT_NEAR((x0 + x1 + 1) / 2.f, cx, 1.f);
    EXPECT_NEAR((y0 + y1 + 1) / 2.f, cy, 1.f);
    EXPECT_NEAR(x1 - x0 + 1, 2 * 0.6f * 0.1f * persp * H, 2.5f) << "a disc 0.6 of the size across";
  }
}

// Every shape on a transparent picture: drawn around its piece (Digital's centre snapped to a grid of
// its size), with its own outline, and light-giving shapes carry the alpha of their brightest channel.
TEST_F(DebrisSimTest, EveryShapeDrawsItsPieceWhereItIs) {
  FieldTexture empty(std::array<float, 4>{});
  constexpr float kAspect = float(W) / H, kSize = 0.1f;
  struct Case {
    Row row;
    float minFill, maxFill;  // drawn pixels over their bounding box
    bool glow;
  } cases[] = {
      {kFragment, 0.55f, 0.7f, false},  // a rounded shard
      {kSolid, 0.45f, 0.6f, false},     // a triangle
      {kLeaf, 0.33f, 0.5f, false},      // a pointed leaf
      {kWater, 0.7f, 0.82f, false},     {kViscous, 0.7f, 0.82f, false},  // round drops
      {kGasFire, 0.68f, 0.82f, false},  // soft lobes
      {kLight, 0.4f, 0.55f, true},      // a cross flare
      {kSparks, 0.85f, 0.96f, true},    // a streak
      {kSandDust, 0.8f, 0.93f, false},  // a small disc
      {kDigital, 0.95f, 1.f, false},    // a square
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "material row " << c.row);
    layer_.Release();
    Pieces pieces{};
    Piece& p = pieces[5];
    p.x = 0.5f, p.y = 0.5f, p.life = 0.9f, p.size = kSize, p.lifeScale = 1;
    DebrisFrame f = Frame(c.row, empty, empty, nullptr, 0);
    f.dt = 1.f / 240.f;
    Pieces after = Step(f, &pieces, {0, 0, 0, 0});
    std::vector<gltest::Rgba8> px = out_.Read();
    int x0 = W, x1 = -1, y0 = H, y1 = -1, drawn = 0, glowOff = 0;
    double sx = 0, sy = 0, sw = 0;
    for (int y = 0; y < H; ++y)
      for (int x = 0; x < W; ++x) {
        gltest::Rgba8 q = px[size_t(y) * W + x];
        if (q.a < 8) continue;
        ++drawn;
        x0 = std::min(x0, x), x1 = std::max(x1, x), y0 = std::min(y0, y), y1 = std::max(y1, y);
        sx += (x + 0.5) * q.a, sy += (y + 0.5) * q.a, sw += q.a;
        glowOff += c.glow && std::abs(q.a - std::max({q.r, q.g, q.b})) > 1;
      }
    ASSERT_GT(drawn, 0);
    EXPECT_EQ(glowOff, 0) << "glowing pixels whose alpha is not their brightest channel";
    float cx = after[5].x * W, cy = after[5].y * H;
    if (c.row == kLeaf) {  // Leaf Paper flutters sideways: mFlutA / mFlutW sin(mFlutW age + phase)
      const float age = (1 - after[5].life) * 3.0f;
      cx += 0.28f / 5.f * std::sin(5.f * age) * H;
    }
    if (c.row == kDigital) {
      cx = (std::floor(after[5].x * kAspect / kSize) + 0.5f) * kSize / kAspect * W;
      cy = (std::floor(after[5].y / kSize) + 0.5f) * kSize * H;
      ASSERT_GT(std::hypot(cx - after[5].x * W, cy - after[5].y * H), 3.f) << "the grid moves this one";
    }
    EXPECT_NEAR(sx / sw, cx, 1.5) << "centre across";
    EXPECT_NEAR(sy / sw, cy, 1.5) << "centre up";
    const float fill = float(drawn) / float((x1 - x0 + 1) * (y1 - y0 + 1));
    EXPECT_GE(fill, c.minFill);
    EXPECT_LE(fill, c.maxFill);
  }
}

// A piece low over the floor lays a soft black shadow on the floor band under it; high up it lays none.
TEST_F(DebrisSimTest, PiecesNearTheFloorCastAShadow) {
  FieldTexture empty(std::array<float, 4>{});
  for (float height : {0.15f, 0.5f}) {
    SCOPED_TRACE(testing::Message() << "piece at height " << height);
    layer_.Release();
    Pieces pieces{};
    Piece& p = pieces[9];
    p.x = 0.5f, p.y = height, p.life = 0.9f, p.size = 0.1f, p.lifeScale = 1;
    DebrisFrame f = Frame(kSandDust, empty, empty, nullptr, 0);
    f.dt = 1.f / 240.f;
    Step(f, &pieces, {0, 0, 0, 0});
    std::vector<gltest::Rgba8> px = out_.Read();
    // floor band: rows under 0.08 of the height, far below the piece's own reach
    int darkest = 0, farthest = 0;
    for (int y = 0; y < 5; ++y)
      for (int x = 0; x < W; ++x) {
        gltest::Rgba8 q = px[size_t(y) * W + x];
        EXPECT_EQ(q.r + q.g + q.b, 0) << "a shadow is black, at " << x << ", " << y;
        if (std::abs(x + 0.5f - W / 2.f) < 2) darkest = std::max<int>(darkest, q.a);
        if (std::abs(x + 0.5f - W / 2.f) > 0.1f * 3.5f * H + 1) farthest = std::max<int>(farthest, q.a);
      }
    // exp(-12 (0.15 - 0.03)) / 2 of full black at the floor line
    if (height < 0.2f) {
      EXPECT_NEAR(darkest, 0.5f * std::exp(-12.f * 0.12f) * 255, 4);
    } else {
      EXPECT_EQ(darkest, 0);
    }
    EXPECT_EQ(farthest, 0);
  }
}

// A drop of nothing (black tile, black surroundings) shows only its highlight: 0.8 white at the
// reflection of the key light (whose length, 0.985, puts the peak of the power 40 at 0.536), seen
// through the drop's coverage there (0.877) and the piece's own brightness (0.72 at phase 0).
TEST_F(DebrisSimTest, DropHighlightHasWeightPointEight) {
  FieldTexture empty(std::array<float, 4>{});
  Pieces pieces{};
  Piece& p = pieces[2];
  p.x = 0.5f, p.y = 0.5f, p.life = 0.9f, p.size = 0.3f, p.lifeScale = 1;
  DebrisFrame f = Frame(kWater, empty, empty, nullptr, 0);
  f.dt = 1.f / 240.f;
  Step(f, &pieces, {0, 0, 0, 0});
  int brightest = 0;
  for (const gltest::Rgba8& q : out_.Read()) brightest = std::max<int>(brightest, q.g);
  const double keyLightSquared = 0.4472 * 0.4472 + 2 * 0.6202 * 0.6202;
  EXPECT_NEAR(brightest, 0.8 * std::pow(keyLightSquared, 20) * 0.877 * 0.72 * 255, 3);  // 69 (86 at weight 1)
}

}  // namespace
