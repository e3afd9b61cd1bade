// A host that renders on two GL contexts from two threads (a preview and an output, say): each
// context's instances, at a reduced render scale so that they draw through the shared target pool,
// render exactly what they render alone. Built for ThreadSanitizer by scripts/sanitize.sh.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <thread>
#include <vector>

#include "gl_frame.h"
#include "headless_gl.h"
#include "in_process_plugin.h"
#include "probe_effect.h"
#include "shared_target_pool.h"

namespace {

using gltest::Rgba8;
constexpr int W = 96, H = 54;

std::vector<Rgba8> Pattern(int seed) {
  std::vector<Rgba8> px(size_t(W) * H);
  for (int y = 0; y < H; ++y)
    for (int x = 0; x < W; ++x)
      px[size_t(y) * W + x] = {uint8_t(x * 255 / W), uint8_t(seed * 90), uint8_t(y * 255 / H), 255};
  return px;
}

bool Same(const std::vector<Rgba8>& a, const std::vector<Rgba8>& b) {
  return a.size() == b.size() && std::memcmp(a.data(), b.data(), a.size() * sizeof(Rgba8)) == 0;
}

// On this thread, with gl's context: `cycles` times two instances at 50 % render scale (sharing one
// pool target) are created, render a frame each and are released (the pool's entry with them). Returns the last picture and counts
// the pictures that differ from `expected` (when given).
std::vector<Rgba8> Cycles(const HeadlessGL& gl, int seed, int cycles, const std::vector<Rgba8>* expected, int& differing) {
  EXPECT_TRUE(gl.make_current());
  std::vector<Rgba8> picture;
  {
    gltest::OutputTarget out(W, H);
    gltest::InputTexture in(W, H, Pattern(seed));
    out.Bind();
    // An instance of another size keeps the context's compiled programs (and a pool entry of its
    // own) alive between the cycles.
    gltest::OutputTarget keeper_out(2 * W, 2 * H);
    keeper_out.Bind();
    testsupport::InProcessInstance keeper(2 * W, 2 * H);
    keeper.Set("Render_Scale", 3);
    EXPECT_TRUE(keeper.Process(in.desc(), keeper_out.fbo()));
    for (int c = 0; c < cycles; ++c) {
      out.Bind();
      testsupport::InProcessInstance first(W, H), second(W, H);
      if (!first.ok() || !second.ok()) {
        ADD_FAILURE() << "instantiation failed";
        break;
      }
      for (auto* inst : {&first, &second}) {
        inst->Set("Render_Scale", 3);  // 50 %
        out.Bind();
        EXPECT_TRUE(inst->Process(in.desc(), out.fbo()));
        picture = out.Read();
        if (expected && !Same(picture, *expected)) ++differing;
      }
    }
  }
  gl.release_current();
  return picture;
}

// Two headless contexts, neither current.
class RenderThreads : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(a.create(4, 1)) << a.error();
    ASSERT_TRUE(load_gl_entry_points());
    ASSERT_TRUE(b.create(4, 1)) << b.error();
    b.release_current();
    a.release_current();
  }
  HeadlessGL a, b;
};

TEST_F(RenderThreads, SharedTargetPoolTakesAcquisitionsFromTwoContextsAtOnce) {
  // Each thread holds one entry and keeps taking and dropping references to it (list and count
  // operations only, no GL between them), and adds and removes entries of other sizes.
  const auto hammer = [](const HeadlessGL& gl) {
    ASSERT_TRUE(gl.make_current());
    fx::SharedTargetRef held, shared, own;
    ASSERT_TRUE(held.Acquire(8, 8));
    for (int i = 0; i < 400; ++i) {
      ASSERT_TRUE(shared.Acquire(8, 8));
      EXPECT_EQ(shared.Get(), held.Get()) << "one entry per context and size";
      shared.Release();
      if (i % 20 == 0) {
        ASSERT_TRUE(own.Acquire(16 + i % 3, 8));
        EXPECT_EQ(own.Get()->width, 16 + i % 3);
        own.Release();
      }
    }
    held.Release();
    gl.release_current();
  };
  std::thread ta(hammer, std::cref(a)), tb(hammer, std::cref(b));
  ta.join();
  tb.join();
  EXPECT_EQ(fx::SharedTargetCount(), 0);
}

TEST_F(RenderThreads, TwoContextsOnTwoThreadsRenderWhatEachRendersAlone) {
  fxtest::gConfig = {"void main() { fragColor = texture( inputTexture, i_uv ); }\n"};

  int unused = 0;
  const std::vector<Rgba8> alone_a = Cycles(a, 1, 1, nullptr, unused);
  const std::vector<Rgba8> alone_b = Cycles(b, 2, 1, nullptr, unused);
  ASSERT_FALSE(Same(alone_a, alone_b)) << "the two contexts draw different pictures";
  EXPECT_EQ(fx::SharedTargetCount(), 0);

  constexpr int cycles = 4;  // a frame of the framework costs a good part of a second on llvmpipe
  int differing_a = 0, differing_b = 0;
  std::thread ta([&] { Cycles(a, 1, cycles, &alone_a, differing_a); });
  std::thread tb([&] { Cycles(b, 2, cycles, &alone_b, differing_b); });
  ta.join();
  tb.join();
  EXPECT_EQ(differing_a, 0);
  EXPECT_EQ(differing_b, 0);
  EXPECT_EQ(fx::SharedTargetCount(), 0) << "every pool entry released";
}

}  // namespace
