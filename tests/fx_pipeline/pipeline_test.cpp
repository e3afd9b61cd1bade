// The framework's passes seen from an effect: what reaches the shader as mask field, echo history
// and render size, and how a broken effect text is reported.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "gl_frame.h"
#include "gl_test.h"
#include "in_process_plugin.h"
#include "perf_log.h"
#include "plugin_info.h"
#include "probe_effect.h"

namespace {

using gltest::Rgba8;

using PipelineTest = testsupport::GLTest;
using Instance = testsupport::InProcessInstance;

std::vector<std::string> gHostLog;

// The compiler's log is printed each time, and the host's log hears of the program once, on one line
// with the first lines of the driver's log, however many instances ask for it.
TEST_F(PipelineTest, BrokenMainFailsInstantiationWithTheCompilerLog) {
  // "main( )" is not rewritten, so the program ends up with two main functions.
  fxtest::gConfig = {"void main( ) { fragColor = vec4( 1.0 ); }\n"};
  gltest::OutputTarget out(32, 32);
  out.Bind();
  gHostLog.clear();
  ffglqs::SetLogCallback([](const char* line) { gHostLog.emplace_back(line); });
  for (int attempt = 0; attempt < 2; ++attempt) {
    testing::internal::CaptureStdout();
    Instance inst(32, 32);
    std::string printed = testing::internal::GetCapturedStdout();
    EXPECT_FALSE(inst.ok());
    EXPECT_NE(printed.find("Fragment Shader error: "), std::string::npos) << printed;
    EXPECT_NE(printed.find("main"), std::string::npos) << "the driver's log names the problem";
  }
  ffglqs::SetLogCallback(nullptr);
  ASSERT_EQ(gHostLog.size(), 1u);
  EXPECT_EQ(gHostLog[0].rfind("Glintmask: a GL program cannot be built, its fragment stage failed: ", 0), 0u)
      << gHostLog[0];
  EXPECT_NE(gHostLog[0].find("main"), std::string::npos) << gHostLog[0];
  EXPECT_EQ(gHostLog[0].find('\n'), std::string::npos) << gHostLog[0];
}

// Solid input colours through the mask field, mode by mode: the mask and its two blurs.
TEST_F(PipelineTest, MaskModesAndLumaKey) {
  fxtest::gConfig = {"void main() { fragColor = vec4( field( i_uv / maxUV ).rgb, 1.0 ); }\n"};
  gltest::OutputTarget out(64, 36);
  out.Bind();
  Instance inst(64, 36);
  ASSERT_TRUE(inst.ok());
  inst.Set("Edge_Smooth", 0.f);  // the smoothed field then copies the new one
  struct Case {
    const char* what;
    float scope, source;
    Rgba8 fill;
    int mask;
  } cases[] = {
      {"alpha, opaque", 1, 0, {100, 100, 100, 255}, 255},
      {"alpha, transparent", 1, 0, {0, 0, 0, 0}, 0},
      {"alpha, half", 1, 0, {50, 50, 50, 128}, 128},
      {"luma key, luma 0.16", 1, 1, {41, 41, 41, 255}, 255},
      {"luma key, luma 0.08", 1, 1, {20, 20, 20, 255}, 0},
      {"luma key, bright but transparent", 1, 1, {0, 0, 0, 0}, 0},
      {"full frame, transparent", 0, 0, {0, 0, 0, 0}, 255},
      {"full frame wins over luma key", 0, 1, {5, 5, 5, 255}, 255},
  };
  for (const Case& c : cases) {
    inst.Set("Scope", c.scope);
    inst.Set("Mask_Source", c.source);
    gltest::InputTexture in(64, 36, gltest::Solid(64, 36, c.fill));
    out.Bind();
    ASSERT_TRUE(inst.Process(in.desc(), out.fbo()));
    const Rgba8 at = out.At(out.Read(), 32, 18);
    EXPECT_NEAR(at.r, c.mask, 1) << c.what;
    EXPECT_NEAR(at.g, c.mask, 1) << c.what << ": small blur";
    EXPECT_NEAR(at.b, c.mask, 1) << c.what << ": large blur";
  }
}

// The main pass's render size, written as two bytes per axis so the blit's filtering cannot blur it.
TEST_F(PipelineTest, RenderScaleSetsTheMainPassSize) {
  fxtest::gConfig = {
      "void main() { fragColor = vec4( floor( resolution.x / 256.0 ), mod( resolution.x, 256.0 ),\n"
      "  floor( resolution.y / 256.0 ), mod( resolution.y, 256.0 ) ) / 255.0; }\n"};
  struct Case {
    int w, h;
    float option;
    int rw, rh;
  } cases[] = {{1280, 720, 2, 960, 540}, {1280, 720, 3, 640, 360}, {1280, 720, 0, 1280, 720}, {1920, 1080, 0, 1920, 1080}};
  for (const Case& c : cases) {
    gltest::OutputTarget out(c.w, c.h);
    out.Bind();
    Instance inst(c.w, c.h);
    ASSERT_TRUE(inst.ok());
    inst.Set("Render_Scale", c.option);
    gltest::InputTexture in(64, 36, gltest::Solid(64, 36, {255, 255, 255, 255}));
    out.Bind();
    ASSERT_TRUE(inst.Process(in.desc(), out.fbo()));
    Rgba8 p = out.At(out.Read(), c.w / 2, c.h / 2);
    EXPECT_EQ(p.r * 256 + p.g, c.rw) << c.w << "x" << c.h << " option " << c.option;
    EXPECT_EQ(p.b * 256 + p.a, c.rh) << c.w << "x" << c.h << " option " << c.option;
  }
}

// Echo history: frames of distinct colours, shown newest first in four vertical strips.
TEST_F(PipelineTest, EchoHistoryOrder) {
  fxtest::gConfig = {"void main() { vec2 uv = i_uv / maxUV; fragColor = echoAt( int( uv.x * 4.0 ), uv ); }\n", 3};
  gltest::OutputTarget out(64, 16);
  out.Bind();
  Instance inst(64, 16);
  ASSERT_TRUE(inst.ok());
  const Rgba8 colours[] = {{255, 0, 0, 255}, {0, 255, 0, 255}, {0, 0, 255, 255}, {255, 255, 0, 255}};
  auto strips = [&]() {
    auto px = out.Read();
    std::vector<int> which;
    for (int k = 0; k < 4; ++k) {
      Rgba8 p = out.At(px, 8 + 16 * k, 8);
      int found = -1;
      for (int c = 0; c < 4; ++c)
        if (p.r == colours[c].r && p.g == colours[c].g && p.b == colours[c].b) found = c;
      which.push_back(found);
    }
    return which;
  };
  for (int f = 0; f < 4; ++f) {
    gltest::InputTexture in(8, 8, gltest::Solid(8, 8, colours[f]));
    inst.SetTime(0.2 * f);  // past the capture interval every frame
    out.Bind();
    ASSERT_TRUE(inst.Process(in.desc(), out.fbo()));
    const std::vector<int> expected[] = {
        {0, 0, 0, 0},  // the first frame fills every slot
        {1, 0, 0, 0},  // next slot 1: slots 0, 2, 1, 1
        {2, 1, 0, 0},
        {3, 2, 1, 1},
    };
    EXPECT_EQ(strips(), expected[f]) << "frame " << f;
  }
  // A pause of more than 1.5 s refills every slot with the current frame.
  gltest::InputTexture in(8, 8, gltest::Solid(8, 8, colours[1]));
  inst.SetTime(3.0);
  out.Bind();
  ASSERT_TRUE(inst.Process(in.desc(), out.fbo()));
  EXPECT_EQ(strips(), (std::vector<int>{1, 1, 1, 1}));
}

// The state pass accumulates in its ping-pong pair; stateDt is 1/60 on a fresh start and 1/240 when
// host time stands still.
TEST_F(PipelineTest, StatePassAccumulatesAndReportsItsTimeStep) {
  fxtest::gConfig = {
      "#ifdef FX_STATE\n"
      "vec4 fxState( vec2 uv ) { return vec4( stateAt( uv ).r + 0.25, 0.0, 0.0, 1.0 ); }\n"
      "#endif\n"
      "void main() { fragColor = vec4( stateAt( i_uv / maxUV ).r * 0.25, stateDt * 60.0 * 0.25, 0.0, 1.0 ); }\n"};
  fxtest::gConfig.state = true;
  gltest::OutputTarget out(64, 36);
  out.Bind();
  Instance inst(64, 36);
  ASSERT_TRUE(inst.ok());
  gltest::InputTexture in(8, 8, gltest::Solid(8, 8, {50, 50, 50, 255}));
  struct Step { double time; int sum, dt; } steps[] = {
      {1.0, 16, 64},   // cleared, one pass: 0.25; dt 1/60
      {1.0, 32, 16},   // time stood still: dt 1/240
      {1.05, 48, 191}, // 50 ms
      {3.0, 16, 64},   // a pause over 1 s clears the state
  };
  for (const Step& s : steps) {
    inst.SetTime(s.time);
    out.Bind();
    ASSERT_TRUE(inst.Process(in.desc(), out.fbo()));
    gltest::Rgba8 p = out.At(out.Read(), 32, 18);
    EXPECT_NEAR(p.r, s.sum, 1) << "t " << s.time;
    EXPECT_NEAR(p.g, s.dt, 1) << "t " << s.time;
  }
}

// The motion field reports raw motion only from the third frame after its textures were made.
TEST_F(PipelineTest, MotionFieldWarmsUpBeforeReportingMotion) {
  fxtest::gConfig = {"void main() { fragColor = vec4( motionAt( i_uv / maxUV ).g, 0.0, 0.0, 1.0 ); }\n"};
  gltest::OutputTarget out(64, 36);
  out.Bind();
  Instance inst(64, 36);
  ASSERT_TRUE(inst.ok());
  const int expected[] = {0, 0, 255, 255};
  for (int f = 0; f < 4; ++f) {
    uint8_t v = f % 2 ? 255 : 0;  // every frame differs completely from the one before
    gltest::InputTexture in(8, 8, gltest::Solid(8, 8, {v, v, v, 255}));
    inst.SetTime(f / 60.0);
    out.Bind();
    ASSERT_TRUE(inst.Process(in.desc(), out.fbo()));
    EXPECT_NEAR(out.At(out.Read(), 32, 18).r, expected[f], 1) << "frame " << f;
  }
}

// Body physics from optical flow of the mask: a bright square moving right gives a rightward body
// velocity at its edge; once it stands still the velocity and the spring settle to zero.
TEST_F(PipelineTest, BodyVelocityFollowsMotionAndSettles) {
  fxtest::gConfig = {"void main() { vec2 uv = i_uv / maxUV;\n"
                     "  fragColor = vec4( 0.5 + 2.0 * bodyVel( uv ).x, 0.5 + 2.0 * bodyVel( uv ).y,\n"
                     "                    0.5 + 20.0 * inertiaD( uv ).x, 1.0 ); }\n"};
  const int W = 160, H = 90;
  gltest::OutputTarget out(W, H);
  out.Bind();
  Instance inst(W, H);
  ASSERT_TRUE(inst.ok());
  inst.Set("Scope", 1.f);        // person
  inst.Set("Mask_Source", 1.f);  // luma key: the square is the person
  inst.Set("Edge_Smooth", 0.f);
  auto frame = [&](int squareX, double t) {
    std::vector<gltest::Rgba8> px(size_t(W) * H, {0, 0, 0, 255});
    for (int y = 30; y < 60; ++y)
      for (int x = squareX; x < squareX + 30 && x < W; ++x) px[size_t(y) * W + x] = {255, 255, 255, 255};
    gltest::InputTexture in(W, H, px);
    inst.SetTime(t);
    out.Bind();
    EXPECT_TRUE(inst.Process(in.desc(), out.fbo()));
    return out.Read();
  };
  double t = 0;
  int x = 40;
  std::vector<gltest::Rgba8> px;
  for (int f = 0; f < 6; ++f) px = frame(x += 2, t += 1.0 / 60);
  int best = 0;
  for (int cx = 0; cx < W; ++cx) best = std::max(best, int(out.At(px, cx, 45).r));
  EXPECT_GT(best, 128 + 10) << "rightward velocity somewhere along the moving square";
  for (int f = 0; f < 60; ++f) px = frame(x, t += 1.0 / 15);  // the longest step the physics takes
  for (int cx = 0; cx < W; cx += 4) {
    gltest::Rgba8 p = out.At(px, cx, 45);
    EXPECT_NEAR(p.r, 128, 2) << "x " << cx;
    EXPECT_NEAR(p.b, 128, 2) << "x " << cx;
  }
}

// The frame feeds the performance log its size, scale and the plug-in's name; a log file that cannot
// be written leaves the frames succeeding.
TEST_F(PipelineTest, PerformanceLogFromTheFrame) {
  namespace fs = std::filesystem;
  char pattern[] = "/tmp/pipeline_perf_XXXXXX";
  const fs::path folder = mkdtemp(pattern);
  std::ofstream(folder / "perf_on").put('\n');
  double clock = 0;
  fx::PerfSwitch shared;
  const fx::PerfEnvironment env{[&] { return clock; }, [] { return false; },
                                [&] { return std::vector<std::string>{folder.string() + "/"}; }, &shared};
  fxtest::gConfig = {"void main() { fragColor = srcPM( i_uv / maxUV ); }\n"};
  fxtest::gConfig.perf = &env;
  gltest::OutputTarget out(64, 36);
  out.Bind();
  Instance inst(64, 36);
  ASSERT_TRUE(inst.ok());
  gltest::InputTexture in(8, 8, gltest::Solid(8, 8, {50, 50, 50, 255}));
  // Five-second windows of one frame a second; the first frame opens the first window.
  struct Window {
    float renderScale;
    bool blocked;
    const char* expected;
  } windows[] = {
      {1, false, "  Probe Effect         64x36    scale 100%    1.2 fps  gpu "},  // six frames: the first opens it
      {1, true, nullptr},
      {3, false, "  Probe Effect         64x36    scale  50%    1.0 fps  gpu "},
  };
  clock = 1000;
  for (const Window& w : windows) {
    fs::remove_all(folder / "perf.log");
    if (w.blocked) fs::create_directory(folder / "perf.log");
    inst.Set("Render_Scale", w.renderScale);
    for (int f = 0; f < (&w == windows ? 6 : 5); ++f, clock += 1) {
      out.Bind();
      EXPECT_TRUE(inst.Process(in.desc(), out.fbo()));
    }
    std::ifstream log(folder / "perf.log", std::ios::binary);
    std::string line;
    bool read = bool(std::getline(log, line));
    if (w.expected) {
      ASSERT_TRUE(read) << "scale option " << w.renderScale;
      EXPECT_NE(line.find(w.expected), std::string::npos) << line;
    } else {
      EXPECT_FALSE(read);
    }
  }
  fxtest::gConfig.perf = nullptr;
  fs::remove_all(folder);
}

}  // namespace
