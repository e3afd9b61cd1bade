// The built plug-in through plugMain with detection running live on its worker thread, as in a VJ
// host: hostile host behaviour, instance lifecycles and deletion while a detection runs.
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <thread>

#include "face_plugin.h"
#include "gl_test.h"

namespace {

using facetest::PluginInstance;
using namespace std::chrono_literals;

class FacePluginLiveTest : public testsupport::GLTest {
 protected:
  static void SetUpTestSuite() {
    unsetenv("FX_FACE_SYNC");
    GLTest::SetUpTestSuite();
    facetest::LoadedPlugin();
    photo_ = facetest::PhotoTexture("astronaut.png").release();
    out_ = new gltest::OutputTarget(160, 90);
    out_->Bind();
    anchor_ = new PluginInstance(160, 90);  // keeps the compiled programs between the instances of the tests
    ASSERT_TRUE(anchor_->ok());
    ASSERT_TRUE(anchor_->Process(photo_->desc(), out_->fbo(), 0.0));
  }
  static void TearDownTestSuite() {
    delete anchor_;
    delete out_;
    delete photo_;
    GLTest::TearDownTestSuite();
  }
  // Frames `spacing` apart (real time: read-backs start at most every 40 ms).
  static bool Frames(PluginInstance& inst, int count, const ffgl::FFGLTextureStruct* input,
                     std::chrono::milliseconds spacing = 45ms) {
    bool ok = true;
    for (int i = 0; i < count; ++i) {
      out_->Bind();
      ok = inst.Process(input, out_->fbo(), i / 30.0) && ok;
      std::this_thread::sleep_for(spacing);
    }
    return ok;
  }
  static inline gltest::InputTexture* photo_ = nullptr;
  static inline gltest::OutputTarget* out_ = nullptr;
  static inline PluginInstance* anchor_ = nullptr;
};

TEST_F(FacePluginLiveTest, HostileHosts) {
  gltest::InputTexture tiny(1, 1, gltest::Solid(1, 1, {200, 100, 50, 255}));
  struct Case {
    const char* what;
    uint32_t w, h;
    std::function<void(PluginInstance&)> run;
  } cases[] = {
      {"no input texture", 160, 90,
       [](PluginInstance& inst) {
         out_->Bind();
         inst.Process(nullptr, out_->fbo(), 0.0);  // fails politely
         EXPECT_TRUE(Frames(inst, 3, photo_->desc())) << "and renders again once the input is back";
       }},
      {"a 1 x 1 input", 160, 90, [&tiny](PluginInstance& inst) { EXPECT_TRUE(Frames(inst, 4, tiny.desc())); }},
      {"a 0 x 0 viewport", 0, 0, [](PluginInstance& inst) { Frames(inst, 4, photo_->desc()); }},
      {"Detection changed every frame", 160, 90,
       [](PluginInstance& inst) {
         for (int i = 0; i < 12; ++i) {
           inst.Set("Detection", float(i % 5));
           EXPECT_TRUE(Frames(inst, 1, photo_->desc(), 20ms));
         }
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    PluginInstance inst(c.w, c.h);
    ASSERT_TRUE(inst.ok());
    c.run(inst);
  }
}

TEST_F(FacePluginLiveTest, DeletingAnInstanceWhileItDetectsWaitsForTheDetection) {
  const int threads = facetest::ThreadCount();
  gltest::OutputTarget big(1280, 720);
  for (int round = 0; round < 3; ++round) {
    big.Bind();
    auto inst = std::make_unique<PluginInstance>(1280, 720);
    ASSERT_TRUE(inst->ok());
    inst->Set("Detection", 4.f);  // "Full (1920)": the whole 1280 x 720 frame, a long detection
    EXPECT_EQ(facetest::ThreadCount(), threads + 1) << "one worker per instance";
    for (int i = 0; i < 2; ++i) {  // the first frame starts the read-back, the next hands it off
      big.Bind();
      EXPECT_TRUE(inst->Process(photo_->desc(), big.fbo(), i / 30.0));
      glFinish();
    }
    inst.reset();  // the worker is inside the detector now (or about to be)
    EXPECT_EQ(facetest::ThreadCount(), threads) << "the worker was joined";
  }
}

TEST_F(FacePluginLiveTest, TwoHundredLifecyclesLeaveNoThreadAndNoGLObject) {
  gltest::OutputTarget small(96, 54);
  const int threads = facetest::ThreadCount();
  const gltest::NameCounts names = gltest::CountNames();
  for (int cycle = 0; cycle < 200; ++cycle) {
    small.Bind();
    PluginInstance inst(96, 54);  // initialises GL and starts the worker
    ASSERT_TRUE(inst.ok()) << "cycle " << cycle;
    EXPECT_EQ(facetest::ThreadCount(), threads + 1);
    // Every tenth cycle renders: the first frame starts a read-back, the second hands it to the
    // worker. Software rendering takes most of a second a frame here, so the others stop at a
    // frame without input.
    const bool render = cycle % 10 == 0;
    for (int i = 0; i < 2; ++i) {
      small.Bind();
      inst.Process(render ? photo_->desc() : nullptr, small.fbo(), i / 30.0);
    }
  }
  out_->Bind();
  EXPECT_EQ(facetest::ThreadCount(), threads);
  EXPECT_EQ(gltest::CountNames(), names);
}

}  // namespace
