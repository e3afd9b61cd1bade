// The framework's passes seen from an effect: what reaches the shader as mask field, echo history
// and render size, and how a broken effect text is reported.
#include <gtest/gtest.h>

#include "gl_frame.h"
#include "headless_gl.h"
#include "probe_effect.h"

namespace {

using gltest::Rgba8;

class PipelineTest : public testing::Test {
 protected:
  static void SetUpTestSuite() {
    gl_ = new HeadlessGL;
    ASSERT_TRUE(gl_->create(4, 1)) << gl_->error();
    ASSERT_TRUE(load_gl_entry_points());
  }
  static void TearDownTestSuite() { delete gl_; }
  static HeadlessGL* gl_;
};
HeadlessGL* PipelineTest::gl_ = nullptr;

TEST_F(PipelineTest, BrokenMainFailsInstantiationWithTheCompilerLog) {
  // "main( )" is not rewritten, so the program ends up with two main functions.
  fxtest::gConfig = {"void main( ) { fragColor = vec4( 1.0 ); }\n"};
  gltest::OutputTarget out(32, 32);
  out.Bind();
  testing::internal::CaptureStdout();
  fxtest::Instance inst(32, 32);
  std::string printed = testing::internal::GetCapturedStdout();
  EXPECT_FALSE(inst.ok());
  EXPECT_NE(printed.find("Fragment Shader error: "), std::string::npos) << printed;
  EXPECT_NE(printed.find("main"), std::string::npos) << "the driver's log names the problem";
}

// Solid input colours through the mask field, mode by mode.
TEST_F(PipelineTest, MaskModesAndLumaKey) {
  fxtest::gConfig = {"void main() { fragColor = vec4( field( i_uv / maxUV ).r, 0.0, 0.0, 1.0 ); }\n"};
  gltest::OutputTarget out(64, 36);
  out.Bind();
  fxtest::Instance inst(64, 36);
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
    EXPECT_NEAR(out.At(out.Read(), 32, 18).r, c.mask, 1) << c.what;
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
    fxtest::Instance inst(c.w, c.h);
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
  fxtest::Instance inst(64, 16);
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

}  // namespace
