// The frame read-back on llvmpipe: the detector gets the image upright (rows bottom-up, as the worker
// expects), only the image of a larger host texture, and the host's pack state is left as it was.
#include "frame_readback.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <thread>

#include "gl_frame.h"
#include "gl_test.h"
#include "render_target.h"

namespace {

using gltest::Rgba8;

class FrameReadbackTest : public testsupport::GLTest {
 protected:
  void SetUp() override {
    ASSERT_TRUE(readback_.Init());
    ASSERT_TRUE(quad_.Initialise());
  }
  void TearDown() override {
    fx::SetRenderTargetFailureForTests(nullptr);
    readback_.Release();
    quad_.Release();
    GLTest::TearDown();
  }

  // The lower half blue, the upper half red (rows bottom-up).
  static std::vector<Rgba8> HalfBlueHalfRed(int w, int h) {
    std::vector<Rgba8> px(size_t(w) * h);
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) px[size_t(y) * w + x] = y < h / 2 ? Rgba8{0, 0, 255, 255} : Rgba8{255, 0, 0, 255};
    return px;
  }

  // One read-back of `input` at a viewport of w x h, started and handed off.
  void ReadBack(gltest::InputTexture& input, int w, int h) {
    readback_.Schedule(exchange_, *input.desc(), quad_, w, h, 0.f, false);  // "Normal (320)"
    ASSERT_TRUE(readback_.FenceInFlight());
    glFinish();
    readback_.Schedule(exchange_, *input.desc(), quad_, w, h, 0.f, false);  // the fence has signalled
    ASSERT_FALSE(readback_.FenceInFlight());
    ASSERT_TRUE(exchange_.FramePending());
  }

  face::FrameReadback readback_;
  ffglex::ScreenQuad quad_;
  face::DetectionExchange exchange_;
};

TEST_F(FrameReadbackTest, ReadsTheImageUprightWithoutPaddingAndLeavesThePackState) {
  // 96 x 64 in a 128 x 128 texture whose unused texels are magenta.
  constexpr int W = 96, H = 64;
  gltest::InputTexture input(W, H, HalfBlueHalfRed(W, H), 128, 128);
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

  readback_.Schedule(exchange_, *input.desc(), quad_, W, H, 0.f, false);  // "Normal (320)": no reduction
  ASSERT_TRUE(readback_.FenceInFlight());
  expectHostPackState("after the read-back started");
  glFinish();
  readback_.Schedule(exchange_, *input.desc(), quad_, W, H, 0.f, false);  // the fence has signalled
  EXPECT_FALSE(readback_.FenceInFlight());
  expectHostPackState("after the hand-off");
  ASSERT_TRUE(exchange_.FramePending());
  ASSERT_EQ(exchange_.width, W);
  ASSERT_EQ(exchange_.height, H);
  ASSERT_EQ(exchange_.pixels.size(), size_t(W) * H * 4);
  int magenta = 0;
  for (int y = 0; y < H; ++y)
    for (int x = 0; x < W; ++x) {
      const uint8_t* p = &exchange_.pixels[(size_t(y) * W + x) * 4];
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
}

// A new detection size takes a new target and a pack buffer of the new size: the whole new image
// arrives, top row included.
TEST_F(FrameReadbackTest, FollowsASizeChange) {
  gltest::InputTexture small(96, 64, HalfBlueHalfRed(96, 64));
  ReadBack(small, 96, 64);
  {
    std::lock_guard<std::mutex> lock(exchange_.mutex);
    exchange_.framePending = false;  // as the worker does once it has published
  }
  std::this_thread::sleep_for(std::chrono::milliseconds(41));  // the spacing between read-backs
  gltest::InputTexture large(200, 120, HalfBlueHalfRed(200, 120));
  ReadBack(large, 200, 120);
  ASSERT_EQ(exchange_.width, 200);
  ASSERT_EQ(exchange_.height, 120);
  ASSERT_EQ(exchange_.pixels.size(), size_t(200) * 120 * 4);
  for (int y : {0, 58, 61, 119})
    for (int x : {0, 99, 199}) {
      const uint8_t* p = &exchange_.pixels[(size_t(y) * 200 + x) * 4];
      const bool top = y >= 60;
      EXPECT_EQ(p[0], top ? 255 : 0) << x << ", " << y;
      EXPECT_EQ(p[2], top ? 0 : 255) << x << ", " << y;
      EXPECT_EQ(p[3], 255) << x << ", " << y;
    }
}

// A frame whose target cannot be made starts nothing; the next frame tries again at once, without
// waiting out the spacing between read-backs.
TEST_F(FrameReadbackTest, AFailedTargetIsTriedAgainNextFrame) {
  gltest::InputTexture input(96, 64, HalfBlueHalfRed(96, 64));
  fx::SetRenderTargetFailureForTests([](int, int, GLenum) { return true; });
  readback_.Schedule(exchange_, *input.desc(), quad_, 96, 64, 0.f, false);
  EXPECT_FALSE(readback_.FenceInFlight());
  EXPECT_EQ(readback_.lastStartNs(), 0);
  fx::SetRenderTargetFailureForTests(nullptr);
  readback_.Schedule(exchange_, *input.desc(), quad_, 96, 64, 0.f, false);
  EXPECT_TRUE(readback_.FenceInFlight());
}

// A frame of another picture than the frame handed off before goes to the detector as a cut (the
// generation of its results announced); the same picture again does not, nor any with the rule off.
TEST_F(FrameReadbackTest, HandsOffACutWhenTheShotChanges) {
  gltest::InputTexture first(96, 64, HalfBlueHalfRed(96, 64));
  gltest::InputTexture other(96, 64, gltest::Solid(96, 64, {40, 220, 60, 255}));
  struct Step {
    gltest::InputTexture* input;
    bool rule;
    uint32_t cutBefore;
  } steps[] = {{&first, true, 0}, {&first, true, 0}, {&other, true, 4}, {&first, false, 4}};
  for (const Step& s : steps) {
    face::SetSceneCutRule(s.rule);
    {
      std::lock_guard<std::mutex> lock(exchange_.mutex);
      exchange_.framePending = false;
      ++exchange_.generation;  // as the worker does once it has published
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(41));
    ReadBack(*s.input, 96, 64);
    std::lock_guard<std::mutex> lock(exchange_.mutex);
    EXPECT_EQ(exchange_.cutBefore, s.cutBefore) << "generation " << exchange_.generation;
  }
  face::SetSceneCutRule(true);
}

// FX_FACE_SYNC set to nothing still asks for synchronous detection (read once per process: nothing
// else in this program asks before).
TEST(FaceSyncMode, AnEmptyValueCountsAsSet) {
  ASSERT_EQ(setenv("FX_FACE_SYNC", "", 1), 0);
  EXPECT_TRUE(face::FaceSyncMode());
  unsetenv("FX_FACE_SYNC");
}

}  // namespace
