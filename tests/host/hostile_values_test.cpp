// Values a host may send that are not numbers: every float parameter refuses NaN and infinities
// through plugMain, and the picture stays as it was with the previous values.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include "ffgl_plugin.h"
#include "gl_frame.h"
#include "gl_test.h"

using namespace ffgl;

namespace {

const std::string kPluginPath = GLINTMASK_BINARY_DIR "/host/glintmask.so";

class HostileValuesTest : public testsupport::GLTest {};

std::vector<gltest::Rgba8> Gradient(int w, int h) {
  std::vector<gltest::Rgba8> px(size_t(w) * h);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) px[size_t(y) * w + x] = {uint8_t(x * 255 / w), uint8_t(y * 255 / h), 90, 255};
  return px;
}

bool Same(const std::vector<gltest::Rgba8>& a, const std::vector<gltest::Rgba8>& b) {
  return a.size() == b.size() && std::memcmp(a.data(), b.data(), a.size() * sizeof(gltest::Rgba8)) == 0;
}

TEST_F(HostileValuesTest, NonFiniteFloatsLeaveEveryParameterAndThePictureUnchanged) {
  setenv("FX_DEMO_CLOCK", "1", 1);  // the host's time drives the clock: a frame at the same time repeats
  FFGLPlugin plugin;
  ASSERT_TRUE(plugin.load(kPluginPath) && plugin.initialise() && plugin.query_params()) << plugin.error();
  constexpr int W = 64, H = 36;
  gltest::OutputTarget out(W, H);
  gltest::InputTexture in(W, H, Gradient(W, H));
  out.Bind();
  ASSERT_TRUE(plugin.instantiate(W, H)) << plugin.error();
  auto frame = [&] {
    out.Bind();
    EXPECT_TRUE(plugin.set_time(2.0));
    EXPECT_TRUE(plugin.process(in.desc(), out.fbo())) << plugin.error();
    return out.Read();
  };
  auto get = [&](uint32_t index) {
    const FFMixed r = plugin.call_instance(FF_GET_PARAMETER, reinterpret_cast<const void*>(uintptr_t(index)));
    float f;
    std::memcpy(&f, &r.UIntValue, 4);
    return f;
  };
  for (int i = 0; i < 3; ++i) frame();
  const auto reference = frame();
  ASSERT_TRUE(Same(frame(), reference)) << "frames at one host time repeat";

  // Every float parameter at once per value (a frame costs too much for one per parameter): each
  // must keep its value, and the picture must not move.
  uint32_t scale = 0;
  int checked = 0;
  for (float v : {NAN, INFINITY, -INFINITY}) {
    for (const ParamInfo& p : plugin.params()) {
      if (p.name == "Render_Scale") scale = p.index;
      if (p.is_text()) continue;
      const float before = get(p.index);
      ASSERT_TRUE(plugin.set_float(p.index, v));
      EXPECT_EQ(get(p.index), before) << p.name << " set to " << v;
      ++checked;
    }
    EXPECT_TRUE(Same(frame(), reference)) << "every float parameter set to " << v;
  }
  EXPECT_GT(checked, 3 * 50);
  // A finite value still takes effect, and the comparison sees it.
  ASSERT_TRUE(plugin.set_float(scale, 3.f));  // 50 %
  EXPECT_FALSE(Same(frame(), reference));
  EXPECT_TRUE(plugin.deinstantiate());
}

// A texture name that names no texture: the frame fails, as one without input does, and no GL
// error is left for the host; the next frame with a real texture draws.
TEST_F(HostileValuesTest, ATextureNameThatIsNoTextureFailsTheFrameWithoutAGLError) {
  FFGLPlugin plugin;
  ASSERT_TRUE(plugin.load(kPluginPath) && plugin.initialise() && plugin.query_params()) << plugin.error();
  constexpr int W = 32, H = 18;
  gltest::OutputTarget out(W, H);
  gltest::InputTexture in(W, H, Gradient(W, H));
  out.Bind();
  ASSERT_TRUE(plugin.instantiate(W, H)) << plugin.error();
  while (glGetError() != GL_NO_ERROR) {
  }
  FFGLTextureStruct missing = *in.desc();
  missing.Handle = 987654;  // never generated
  ASSERT_FALSE(glIsTexture(missing.Handle));
  out.Bind();
  EXPECT_FALSE(plugin.process(&missing, out.fbo()));
  EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
  out.Bind();
  EXPECT_TRUE(plugin.process(in.desc(), out.fbo())) << plugin.error();
  EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
  EXPECT_TRUE(plugin.deinstantiate());
}

// Viewports far taller than wide used to ask for fields past any texture limit (FF_FAIL on every
// frame) or for hundreds of megabytes: now every shape draws, with fields within a fixed budget.
TEST_F(HostileValuesTest, ExtremeViewportShapesDraw) {
  FFGLPlugin plugin;
  ASSERT_TRUE(plugin.load(kPluginPath) && plugin.initialise() && plugin.query_params()) << plugin.error();
  const int sizes[][2] = {{1, 35}, {17, 4097}, {4097, 17}};
  for (const auto& size : sizes) {
    const int w = size[0], h = size[1];
    gltest::OutputTarget out(w, h);
    gltest::InputTexture in(w, h, Gradient(w, h));
    out.Bind();
    ASSERT_TRUE(plugin.instantiate(uint32_t(w), uint32_t(h))) << w << "x" << h << ": " << plugin.error();
    out.Bind();
    EXPECT_TRUE(plugin.process(in.desc(), out.fbo())) << w << "x" << h;
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR)) << w << "x" << h;
    const auto px = out.Read();
    size_t drawn = 0;
    for (const auto& p : px) drawn += p.a != 0;
    EXPECT_GT(drawn, px.size() / 2) << w << "x" << h << ": the picture is drawn";
    EXPECT_TRUE(plugin.deinstantiate());
  }
}

}  // namespace
