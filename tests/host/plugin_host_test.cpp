// The plug-in as a host sees it: loaded with dlopen and driven only through plugMain.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>

#include "ffgl_plugin.h"
#include "gl_frame.h"
#include "gl_state_check.h"
#include "gl_test.h"

using namespace ffgl;
using gltest::Rgba8;

namespace {

// Loads the built plug-in library through the FFGLPlugin host wrapper and checks its identity,
// parameter table, refused codes, parameter round trips, rendering and release of GL objects. The
// fixture loads the library and queries its parameters for each test but creates no instance, so a
// test that sets parameters or draws binds an output target and instantiates first. Rendering
// tests send a solid input texture through process into that target and read the pixels back. The
// tests that count GL names take their baseline before instantiating and compare it once the
// instances are gone.
const std::string kPluginPath = GLINTMASK_BINARY_DIR "/host/glintmask.so";

class PluginHostTest : public testsupport::GLTest {
 protected:
  // Each step needs the one before it: nothing can be initialised until the library is loaded, and
  // Index works on the list that query_params fills. A fatal assertion here makes GoogleTest skip
  // the test body, so the tests use plugin_ without checking it again.
  void SetUp() override {
    plugin_ = std::make_unique<FFGLPlugin>();
    ASSERT_TRUE(plugin_->load(kPluginPath)) << plugin_->error();
    ASSERT_TRUE(plugin_->initialise()) << plugin_->error();
    ASSERT_TRUE(plugin_->query_params()) << plugin_->error();
  }

  // Returns the index stored in the matching entry, not its position in the list. An unknown name
  // is reported with ADD_FAILURE because the ASSERT macros need a function that returns void.
  int Index(const std::string& name) const {
    for (const ParamInfo& p : plugin_->params())
      if (p.name == name) return int(p.index);
    ADD_FAILURE() << "no parameter " << name;
    return -1;
  }

  // GoogleTest builds a new fixture object for each test, so a value set through this pointer in
  // one test is not carried to the next by it.
  std::unique_ptr<FFGLPlugin> plugin_;
};

TEST_F(PluginHostTest, Identity) {
  const PluginInfo& info = plugin_->info();
  EXPECT_EQ(info.api_major, 2u);
  EXPECT_EQ(info.api_minor, 1u);
  EXPECT_EQ(info.id, "OVGM");
  EXPECT_EQ(info.name, "Orvel Glintmask");
  EXPECT_EQ(info.type, FF_EFFECT);
  EXPECT_EQ(info.version_major, 1u);
  EXPECT_EQ(info.version_minor, 0u);
  EXPECT_EQ(info.description, "");
  EXPECT_EQ(info.about, "");
  EXPECT_TRUE(info.caps_set_time);
  EXPECT_FALSE(info.caps_top_left);
  // Minimum and maximum are both 1, so the effect takes exactly one input; the frame test relies
  // on this when it expects a frame without a texture to fail.
  EXPECT_EQ(info.min_inputs, 1u);
  EXPECT_EQ(info.max_inputs, 1u);
}

// One row of the expected table. The rows are filled by position, so the order of these fields
// must stay in step with them.
struct ExpectedParam {
  const char* name;
  uint32_t type;
  float def, min, max;
  // The number of option elements. 0 means the count is not compared, which suits both the types
  // without elements and the Font row.
  size_t entries;
  const char* group;
};

// Rows are compared by position, so adding, removing or moving a parameter needs the same change
// in the table. The literal subscripts after the loop (0, 17, 19, 39, 53, 57) and the first
// invalid index, 60, in the next test depend on this order too.
TEST_F(PluginHostTest, SixtyParametersInHostOrder) {
  // An option's default is not bound by its range: Style has default 8 although its min and max
  // are 0 and 1. Standard parameters use their own units, such as Clones with 34 in 0 to 40.
  const ExpectedParam expected[] = {
      {"Style", FF_TYPE_OPTION, 8, 0, 1, 11, ""},
      {"Palette", FF_TYPE_OPTION, 0, 0, 1, 4, ""},
      {"Tint", FF_TYPE_STANDARD, 1, 0, 1, 0, ""},
      {"Face_Pop", FF_TYPE_STANDARD, 1, 0, 1, 0, ""},
      {"Line_Width", FF_TYPE_STANDARD, 2, 0.5f, 8, 0, ""},
      {"Labels", FF_TYPE_BOOLEAN, 1, 0, 1, 0, ""},
      {"Label_Size", FF_TYPE_STANDARD, 1, 0.5f, 3, 0, ""},
      {"Box_Pad", FF_TYPE_STANDARD, 0.25f, 0, 1, 0, ""},
      {"Min_Confidence", FF_TYPE_STANDARD, 0.45f, 0.3f, 0.99f, 0, ""},
      {"Max_Box_Size", FF_TYPE_STANDARD, 0.6f, 0.05f, 1, 0, ""},
      {"Smooth", FF_TYPE_STANDARD, 0.6f, 0, 1, 0, ""},
      {"Scan", FF_TYPE_STANDARD, 0.6f, 0, 1, 0, ""},
      {"Scanlines", FF_TYPE_STANDARD, 0.4f, 0, 1, 0, ""},
      {"Grain", FF_TYPE_STANDARD, 0.5f, 0, 1, 0, ""},
      {"Clones", FF_TYPE_STANDARD, 34, 0, 40, 0, ""},
      {"Clone_Rate", FF_TYPE_STANDARD, 1.5f, 0, 10, 0, ""},
      {"Band_Length", FF_TYPE_STANDARD, 0.3f, 0, 1.5f, 0, ""},
      {"Detection", FF_TYPE_OPTION, 1, 0, 1, 5, ""},
      {"Strict_Faces", FF_TYPE_BOOLEAN, 1, 0, 1, 0, ""},
      {"Font", FF_TYPE_OPTION, 0, 0, 1, 0 /* the registry's size */, ""},
      {"Names", FF_TYPE_TEXT, 0, 0, 1, 0, ""},
      {"Label_Mode", FF_TYPE_OPTION, 0, 0, 1, 5, ""},
      {"Text_Zoom", FF_TYPE_STANDARD, 0.3f, 0, 1, 0, ""},
      {"Text_Sway", FF_TYPE_STANDARD, 0.3f, 0, 1, 0, ""},
      {"Text_Noise", FF_TYPE_STANDARD, 0.2f, 0, 1, 0, ""},
      {"Jaw", FF_TYPE_STANDARD, 1, 0, 1, 0, ""},
      {"Zoom", FF_TYPE_STANDARD, 0.7f, 0, 2, 0, ""},
      {"Offset", FF_TYPE_STANDARD, 1, 0, 3, 0, ""},
      {"Slices", FF_TYPE_STANDARD, 0, 0, 1, 0, ""},
      {"Veil_Width", FF_TYPE_STANDARD, 3.2f, 0.6f, 4.5f, 0, ""},
      {"Veil_Height", FF_TYPE_STANDARD, 0.75f, 0.2f, 1.5f, 0, ""},
      {"Bloom_Size", FF_TYPE_STANDARD, 1, 0.3f, 3, 0, ""},
      {"Density", FF_TYPE_STANDARD, 1, 0, 1, 0, ""},
      {"Card_Size", FF_TYPE_STANDARD, 1, 0.4f, 3, 0, ""},
      {"Card_Aspect", FF_TYPE_STANDARD, 0.72f, 0.4f, 1.6f, 0, ""},
      {"Card_Tilt", FF_TYPE_STANDARD, 0.2f, 0, 1, 0, ""},
      {"Card_Zoom", FF_TYPE_STANDARD, 1, 0.5f, 3, 0, ""},
      {"Background", FF_TYPE_STANDARD, 0, 0, 1, 0, ""},
      {"Card_Spacing", FF_TYPE_STANDARD, 1, 0, 1, 0, ""},
      {"Logo", FF_TYPE_FILE, 0, 0, 1, 0, "Logo"},
      {"Logo_Place", FF_TYPE_OPTION, 1, 0, 1, 7, "Logo"},
      {"Logo_Size", FF_TYPE_STANDARD, 1, 0.1f, 4, 0, "Logo"},
      {"Logo_X", FF_TYPE_STANDARD, 0, -0.5f, 0.5f, 0, "Logo"},
      {"Logo_Y", FF_TYPE_STANDARD, 0, -0.5f, 0.5f, 0, "Logo"},
      {"Logo_Opacity", FF_TYPE_STANDARD, 1, 0, 1, 0, "Logo"},
      {"Motion_Mode", FF_TYPE_OPTION, 0, 0, 1, 2, ""},
      {"Motion", FF_TYPE_STANDARD, 1, 0, 1, 0, ""},
      {"Motion_Sens", FF_TYPE_STANDARD, 0.6f, 0, 1, 0, ""},
      {"Motion_Decay", FF_TYPE_STANDARD, 0.92f, 0, 0.99f, 0, ""},
      {"Studio_3D", FF_TYPE_STANDARD, 0, 0, 1, 0, ""},
      {"Debris", FF_TYPE_STANDARD, 0.35f, 0, 1, 0, ""},
      {"Collide", FF_TYPE_STANDARD, 1, 0, 1, 0, ""},
      {"Ground", FF_TYPE_STANDARD, 1, 0, 1, 0, ""},
      {"Material", FF_TYPE_OPTION, 0, 0, 1, 12, ""},
      {"Edge_Smooth", FF_TYPE_STANDARD, 0.8f, 0, 1, 0, ""},
      {"Inertia", FF_TYPE_STANDARD, 1, 0, 2, 0, ""},
      {"Scope", FF_TYPE_OPTION, 0, 0, 1, 2, ""},
      {"Mask_Source", FF_TYPE_OPTION, 0, 0, 1, 2, ""},
      {"Luma_Key", FF_TYPE_STANDARD, 0.12f, 0, 1, 0, ""},
      {"Render_Scale", FF_TYPE_OPTION, 0, 0, 1, 4, ""},
  };
  const auto& params = plugin_->params();
  // Fatal, because the loop runs to params.size() and would read past the end of the expected
  // array if the plug-in had more parameters.
  ASSERT_EQ(params.size(), std::size(expected));
  for (size_t i = 0; i < params.size(); ++i) {
    const ParamInfo& p = params[i];
    const ExpectedParam& e = expected[i];
    // Adds the parameter's name to each failure in this pass, since the comparisons themselves
    // don't say which row they belong to.
    SCOPED_TRACE(e.name);
    EXPECT_EQ(p.name, e.name);
    EXPECT_EQ(p.type, e.type);
    // Text parameters keep their default in default_text, so the def column of their rows is never
    // read.
    if (p.is_text()) {
      EXPECT_EQ(p.default_text, "");
    } else {
      EXPECT_FLOAT_EQ(p.default_value, e.def);
    }
    EXPECT_FLOAT_EQ(p.min, e.min);
    EXPECT_FLOAT_EQ(p.max, e.max);
    if (e.type == FF_TYPE_OPTION && e.entries) {
      EXPECT_EQ(p.elements.size(), e.entries);
    }
    EXPECT_EQ(p.group, e.group);
  }
  // Spot checks that tie an element's position to its name. Element 8 of Style is the one its
  // default of 8 points to if values follow positions.
  EXPECT_EQ(params[0].elements[8].name, "Feature Hack");
  EXPECT_EQ(params[17].elements[1].name, "Crowd (640)");
  EXPECT_EQ(params[53].elements[11].name, "Digital");
  EXPECT_EQ(params[57].elements[0].name, "Alpha (Mattekin)");
  // Fatal, since the next lines subscript the list. It is a lower bound rather than a count, so
  // more fonts can be added without touching the test.
  ASSERT_GE(params[19].elements.size(), 9u) << "pixel font and the eight embedded fonts";
  EXPECT_EQ(params[19].elements[0].name, "Built-in Pixel");
  EXPECT_EQ(params[19].elements[1].name, "Anton (Orvel)");
  // A font's value equals its position, so a host that sends 3 means element 3.
  for (size_t k = 0; k < params[19].elements.size(); ++k) EXPECT_EQ(params[19].elements[k].value, float(k));
  EXPECT_EQ(params[39].extensions, (std::vector<std::string>{"png", "jpg", "jpeg", "bmp", "tga", "gif"}));
}

TEST_F(PluginHostTest, CodesThatMustFail) {
  // The code goes into the message because one assertion serves the whole list.
  for (uint32_t code : {1u, 3u, 11u, 12u, 14u, 24u, 25u, 26u, 27u, 28u, 29u, 30u, 52u, 200u})
    EXPECT_EQ(plugin_->call(code).UIntValue, FF_FAIL) << "code " << code;
  EXPECT_EQ(plugin_->call(FF_GET_PLUGIN_CAPS, FF_CAP_TOP_LEFT_TEXTURE_ORIENTATION).UIntValue, FF_FALSE);
  // Valid indices run from 0 to 59, so 60 is the first one past the end. The type query answers
  // with FF_FAIL, while the name query answers with a null pointer.
  EXPECT_EQ(plugin_->call(FF_GET_PARAMETER_TYPE, 60).UIntValue, FF_FAIL);
  EXPECT_EQ(plugin_->call(FF_GET_PARAMETER_NAME, 60).PointerValue, nullptr);
  // A call that returns a pointer has no number to compare, so failure is recognised by a special
  // pointer value.
  EXPECT_TRUE(is_fail_pointer(plugin_->call(FF_GET_PARAMETER_DISPLAY, 0).PointerValue)) << "display needs an instance";
  EXPECT_EQ(plugin_->call(FF_PROCESS_OPENGL, 0).UIntValue, FF_FAIL) << "no instance";
  GetThumbnailStruct thumb{};
  EXPECT_EQ(plugin_->call(FF_GET_THUMBNAIL, FFMixed{.PointerValue = &thumb}, nullptr).UIntValue, FF_FAIL);
}

TEST_F(PluginHostTest, InstanceParametersThroughSetAndGet) {
  gltest::OutputTarget out(64, 36);
  out.Bind();
  ASSERT_TRUE(plugin_->instantiate(64, 36)) << plugin_->error();
  const auto& params = plugin_->params();
  EXPECT_EQ(params[Index("Render_Scale")].display_name, "Render Scale");
  EXPECT_EQ(params[Index("Style")].display_name, "Style");
  EXPECT_EQ(params[Index("Min_Confidence")].display_name, "Min Confidence");

  // The parameter index travels in the pointer argument itself, not behind an address; going
  // through uintptr_t widens the int to pointer size first.
  auto onInstance = [&](uint32_t code, int i) {
    return plugin_->call_instance(code, reinterpret_cast<const void*>(uintptr_t(i)));
  };
  // The float comes back as raw bits in the integer member, so it is copied and not converted: 6.5
  // arrives as 0x40D00000, which a cast would turn into 1087373312.
  auto getFloat = [&](int i) {
    FFMixed r = onInstance(FF_GET_PARAMETER, i);
    float f;
    std::memcpy(&f, &r.UIntValue, 4);
    return f;
  };
  int style = Index("Style");
  // Style has 11 elements, so 0 to 10 are valid. 10.7 is cut to 10, not rounded to 11, while 11
  // and -1 fall outside and read back as 0 instead of the nearest valid element.
  struct { float set, get; } optionCases[] = {{10.7f, 10.f}, {11.f, 0.f}, {-1.f, 0.f}, {3.f, 3.f}};
  for (auto c : optionCases) {
    ASSERT_TRUE(plugin_->set_float(style, c.set));
    EXPECT_EQ(getFloat(style), c.get) << "set " << c.set;
  }
  int width = Index("Line_Width");
  ASSERT_TRUE(plugin_->set_float(width, 6.5f));
  EXPECT_EQ(getFloat(width), 6.5f);
  EXPECT_STREQ(static_cast<const char*>(onInstance(FF_GET_PARAMETER_DISPLAY, width).PointerValue), "6.500000");
  // Some hosts pass a bare index where the display-name and group calls take a struct.
  EXPECT_EQ(onInstance(FF_GET_PARAM_DISPLAY_NAME, 5).UIntValue, FF_FAIL);
  // Read as an address, 5 would crash the process, so the call has to be refused on the value
  // alone.
  EXPECT_EQ(onInstance(FF_GET_PARAM_GROUP, 5).UIntValue, FF_FAIL);

  int names = Index("Names");
  ASSERT_TRUE(plugin_->set_text(names, "Ada|Grace"));
  EXPECT_STREQ(static_cast<const char*>(onInstance(FF_GET_PARAMETER, names).PointerValue), "Ada|Grace");
  int logo = Index("Logo");
  // No frame is drawn in this test, so it covers only the storing of the path and not the loading
  // of an image.
  ASSERT_TRUE(plugin_->set_text(logo, "/tmp/logo.png"));
  EXPECT_STREQ(static_cast<const char*>(onInstance(FF_GET_PARAMETER, logo).PointerValue), "/tmp/logo.png");
  EXPECT_TRUE(plugin_->deinstantiate());
}

TEST_F(PluginHostTest, FramesLeaveTheHostStateAndDrawIntoTheHostFramebuffer) {
  gltest::OutputTarget out(96, 54);
  out.Bind();
  ASSERT_TRUE(plugin_->instantiate(96, 54)) << plugin_->error();
  // Instantiation must leave the default state too; checking it here means a difference found in
  // the loop comes from a frame.
  EXPECT_TRUE(gl_state_differences().empty());
  EXPECT_TRUE(gl_host_target_differences(out.fbo(), 0, 0, 96, 54).empty());
  ASSERT_TRUE(plugin_->set_float(Index("Style"), 0));  // Surveillance
  // The 96x54 picture sits in a 128x64 texture, so only 96/128 = 0.75 of the width and 54/64 =
  // 0.84375 of the height hold image.
  gltest::InputTexture in(96, 54, gltest::Solid(96, 54, {128, 128, 128, 255}), 128, 64);
  for (int f = 0; f < 3; ++f) {
    out.Bind();
    ASSERT_TRUE(plugin_->set_time(f / 30.0));
    ASSERT_TRUE(plugin_->process(in.desc(), out.fbo())) << plugin_->error();
    // Each difference becomes a failure of its own, so one run names them all.
    for (const std::string& d : gl_state_differences()) ADD_FAILURE() << "after frame: " << d;
    for (const std::string& d : gl_host_target_differences(out.fbo(), 0, 0, 96, 54)) ADD_FAILURE() << d;
  }
  auto px = out.Read();
  EXPECT_EQ(out.At(px, 48, 27).a, 255) << "an opaque input gives an opaque picture";
  EXPECT_GT(out.At(px, 48, 27).r, 40) << "the frame was drawn";

  // A host that leaves blending, scissoring and a colour mask set still gets the same picture, and
  // gets its settings back.
  ASSERT_TRUE(plugin_->set_float(Index("Grain"), 0.f));  // no per-frame noise
  out.Bind();
  ASSERT_TRUE(plugin_->process(in.desc(), out.fbo()));
  const auto reference = out.Read();
  // The reference picture is wiped before the settings below, because the scissor box and colour
  // mask would also limit glClear. Without the wipe, a frame that drew nothing would still match
  // the reference.
  glClearColor(0, 0, 0, 0);
  glClear(GL_COLOR_BUFFER_BIT);
  glEnable(GL_BLEND);
  // Zero times source plus one times destination keeps the old pixel, so a plug-in that drew with
  // this blending would leave the cleared black. The 1x1 scissor box and the missing green channel
  // spoil the centre pixel in the same way.
  glBlendFunc(GL_ZERO, GL_ONE);
  glEnable(GL_SCISSOR_TEST);
  glScissor(0, 0, 1, 1);
  glColorMask(GL_TRUE, GL_FALSE, GL_TRUE, GL_TRUE);
  glClearColor(0, 0, 0, 0);
  out.Bind();
  ASSERT_TRUE(plugin_->process(in.desc(), out.fbo()));
  EXPECT_TRUE(glIsEnabled(GL_BLEND) && glIsEnabled(GL_SCISSOR_TEST));
  GLint box[4] = {};
  glGetIntegerv(GL_SCISSOR_BOX, box);
  EXPECT_TRUE(box[0] == 0 && box[1] == 0 && box[2] == 1 && box[3] == 1) << "the scissor box comes back";
  GLboolean mask[4];
  glGetBooleanv(GL_COLOR_WRITEMASK, mask);
  EXPECT_FALSE(mask[1]);
  // Back to the defaults by hand: the glClear further down would otherwise be limited, and the
  // last state check would report these settings.
  glDisable(GL_BLEND);
  glBlendFunc(GL_ONE, GL_ZERO);
  glDisable(GL_SCISSOR_TEST);
  glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
  const auto again = out.Read();
  // Both frames use the same time and input with Grain at 0, so the values are compared exactly.
  EXPECT_EQ(out.At(again, 48, 27).r, out.At(reference, 48, 27).r);
  EXPECT_EQ(out.At(again, 48, 27).g, out.At(reference, 48, 27).g);
  EXPECT_GT(out.At(again, 48, 27).g, 40);

  // A frame without an input texture fails and draws nothing.
  glClearColor(0, 0, 0, 0);
  glClear(GL_COLOR_BUFFER_BIT);
  EXPECT_FALSE(plugin_->process(nullptr, out.fbo()));
  // The target was cleared to alpha 0, whereas a drawn frame gave 255 at this pixel.
  EXPECT_EQ(out.At(out.Read(), 48, 27).a, 0);
  EXPECT_TRUE(plugin_->deinstantiate());
  EXPECT_TRUE(gl_state_differences().empty());
}

TEST_F(PluginHostTest, TwoInstancesShareProgramsAndReleaseEverything) {
  gltest::OutputTarget out(64, 36);
  gltest::InputTexture in(64, 36, gltest::Solid(64, 36, {200, 100, 50, 255}));
  // Counted after the test's own target and texture exist, so later differences come from the
  // plug-in.
  const gltest::NameCounts before = gltest::CountNames();

  out.Bind();
  ASSERT_TRUE(plugin_->instantiate(64, 36)) << plugin_->error();
  const int programsOne = gltest::CountNames().programs;
  FFGLPlugin second;
  // Loading the same path again with dlopen yields the library already in the process, so both
  // wrappers reach the same plug-in globals.
  ASSERT_TRUE(second.load(kPluginPath) && second.initialise() && second.query_params()) << second.error();
  out.Bind();
  ASSERT_TRUE(second.instantiate(64, 36)) << second.error();
  EXPECT_EQ(gltest::CountNames().programs, programsOne) << "the second instance compiles nothing";

  // The instance created first goes first; if it took the shared programs with it, the next frame
  // would fail.
  ASSERT_TRUE(plugin_->deinstantiate());
  out.Bind();
  glClear(GL_COLOR_BUFFER_BIT);
  ASSERT_TRUE(second.process(in.desc(), out.fbo())) << "the survivor's programs are still valid";
  EXPECT_EQ(out.At(out.Read(), 32, 18).a, 255);
  ASSERT_TRUE(second.deinstantiate());
  EXPECT_EQ(gltest::CountNames(), before);
}

TEST_F(PluginHostTest, InstantiationCyclesLeaveNoGLObjects) {
  gltest::OutputTarget out(64, 36);
  gltest::InputTexture in(64, 36, gltest::Solid(64, 36, {10, 200, 30, 255}));
  const gltest::NameCounts before = gltest::CountNames();
  // Objects are counted only after the loop, so one name lost per cycle shows up as 20.
  for (int i = 0; i < 20; ++i) {
    out.Bind();
    ASSERT_TRUE(plugin_->instantiate(64, 36)) << plugin_->error();
    ASSERT_TRUE(plugin_->process(in.desc(), out.fbo()));
    ASSERT_TRUE(plugin_->deinstantiate());
  }
  EXPECT_EQ(gltest::CountNames(), before);
}

}  // namespace
