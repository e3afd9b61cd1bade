// The frame read-back on llvmpipe: the detector gets the image upright (rows bottom-up, as the worker
// expects), only the image of a larger host texture, and the host's pack state is left as it was.
#include "frame_readback.h"

#include <gtest/gtest.h>

#include "gl_frame.h"
#include "gl_test.h"

namespace {

using gltest::Rgba8;
using FrameReadbackTest = testsupport::GLTest;

TEST_F(FrameReadbackTest, ReadsTheImageUprightWithoutPaddingAndLeavesThePackState) {
  face::FrameReadback readback;
  ASSERT_TRUE(readback.Init());
  ffglex::ScreenQuad quad;
  ASSERT_TRUE(quad.Initialise());
  face::DetectionExchange exchange;
  // 96 x 64: the lower half blue, the upper half red (rows bottom-up), in a 128 x 128 texture whose
  // unused texels are magenta.
  constexpr int W = 96, H = 64;
  std::vector<Rgba8> px(size_t(W) * H);
  for (int y = 0; y < H; ++y)
    for (int x = 0; x < W; ++x) px[size_t(y) * W + x] = y < H / 2 ? Rgba8{0, 0, 255, 255} : Rgba8{255, 0, 0, 255};
  gltest::InputTexture input(W, H, px, 128, 128);

  // A host that left its own pack buffer bound and an alignment of 8.
  GLuint hostBuffer = 0;
  glGenBuffers(1, &hostBuffer);
  glBindBuffer(GL_PIXEL_PACK_BUFFER, hostBuffer);
  glPixelStorei(GL_PACK_ALIGNMENT, 8);
  auto expectHostPackState = [&](const char* when) {
    GLint buffer = 0, alignment = 0;
    glGetIntegerv(GL_PIXEL_PACK_BUFFER_BINDING, &buffer);
    glGetIntegerv(GL_PACK_ALIGNMENT, &alignment);
    EXPECT_EQ(GLuint(buffer), hostBuffer) << when;
    EXPECT_EQ(alignment, 8) << when;
  };

  readback.Schedule(exchange, *input.desc(), quad, W, H, 0.f, false);  // "Normal (320)": no reduction
  ASSERT_TRUE(readback.FenceInFlight());
  expectHostPackState("after the read-back started");
  glFinish();
  readback.Schedule(exchange, *input.desc(), quad, W, H, 0.f, false);  // the fence has signalled
  EXPECT_FALSE(readback.FenceInFlight());
  expectHostPackState("after the hand-off");
  ASSERT_TRUE(exchange.FramePending());
  ASSERT_EQ(exchange.width, W);
  ASSERT_EQ(exchange.height, H);
  ASSERT_EQ(exchange.pixels.size(), size_t(W) * H * 4);
  int magenta = 0;
  for (int y = 0; y < H; ++y)
    for (int x = 0; x < W; ++x) {
      const uint8_t* p = &exchange.pixels[(size_t(y) * W + x) * 4];
      magenta += p[0] > 200 && p[2] > 200;
      if (y < H / 2 - 1) {
        EXPECT_TRUE(p[2] > 250 && p[0] < 5) << "row " << y << " is blue (the bottom)";
      }
      if (y > H / 2) {
        EXPECT_TRUE(p[0] > 250 && p[2] < 5) << "row " << y << " is red (the top)";
      }
      if (HasFailure()) return;
    }
  EXPECT_EQ(magenta, 0) << "nothing of the texture outside the image";

  glBindBuffer(GL_PIXEL_PACK_BUFFER, 0);
  glPixelStorei(GL_PACK_ALIGNMENT, 4);
  glDeleteBuffers(1, &hostBuffer);
  readback.Release();
  quad.Release();
}

}  // namespace
