// The GL programs the face effect can build, as glintmask-shaders writes them out: each compiles and
// links on this driver under a 4.1 core context without a word in its info logs; every program the
// effect builds while it renders, in every look with its switches on and off, faces or none, is
// among them; and a look's own program that cannot be built leaves the look drawing the same picture
// with the full program.
#include <gtest/gtest.h>

#include <stdlib.h>

#include <algorithm>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "face.h"
#include "gl_frame.h"
#include "gl_test.h"
#include "in_process_plugin.h"
#include "plugin_info.h"
#include "probe_face.h"
#include "program_cache.h"
#include "program_list.h"

namespace {

using gltest::Rgba8;

constexpr int kW = 160, kH = 90;

std::vector<ffglqs::ProgramText> Listed() {
  const std::unique_ptr<ffglqs::Plugin> plugin(ffglqs::ThisPlugin().create());
  return host::ShippedPrograms(*plugin);
}

// What the driver says of a shader or program: its info log without blanks around it.
std::string Trimmed(std::string log) {
  const auto blank = [](char c) { return c == ' ' || c == '\n' || c == '\r' || c == '\t' || c == '\0'; };
  while (!log.empty() && blank(log.back())) log.pop_back();
  size_t start = 0;
  while (start < log.size() && blank(log[start])) ++start;
  return log.substr(start);
}

// Compiles and links `p`; returns what went wrong or what the driver said, empty when all is clean.
std::string BuildAndListen(const ffglqs::ProgramText& p) {
  std::string said;
  GLuint stages[2] = {};
  const std::pair<GLenum, const std::string*> texts[2] = {{GL_VERTEX_SHADER, &p.vertex}, {GL_FRAGMENT_SHADER, &p.fragment}};
  for (int i = 0; i < 2; ++i) {
    stages[i] = glCreateShader(texts[i].first);
    const char* src = texts[i].second->c_str();
    glShaderSource(stages[i], 1, &src, nullptr);
    glCompileShader(stages[i]);
    GLint ok = GL_FALSE, length = 0;
    glGetShaderiv(stages[i], GL_COMPILE_STATUS, &ok);
    glGetShaderiv(stages[i], GL_INFO_LOG_LENGTH, &length);
    std::string log(size_t(std::max(length, 1)), '\0');
    glGetShaderInfoLog(stages[i], length, nullptr, log.data());
    if (!ok) said += i == 0 ? "vertex stage failed: " : "fragment stage failed: ";
    said += Trimmed(log);
  }
  GLuint program = glCreateProgram();
  for (GLuint s : stages) glAttachShader(program, s);
  glLinkProgram(program);
  GLint ok = GL_FALSE, length = 0;
  glGetProgramiv(program, GL_LINK_STATUS, &ok);
  glGetProgramiv(program, GL_INFO_LOG_LENGTH, &length);
  std::string log(size_t(std::max(length, 1)), '\0');
  glGetProgramInfoLog(program, length, nullptr, log.data());
  if (!ok) said += "link failed: ";
  said += Trimmed(log);
  glDeleteProgram(program);
  for (GLuint s : stages) glDeleteShader(s);
  return said;
}

class FaceProgramsTest : public testsupport::GLTest {
 protected:
  static void SetUpTestSuite() {
    // Mesa keeps compiled shaders on disk and then compiles nothing, saying nothing: every text is
    // compiled here afresh, so that every warning is heard.
    setenv("MESA_SHADER_CACHE_DISABLE", "true", 1);
    GLTest::SetUpTestSuite();
  }
};

TEST_F(FaceProgramsTest, EveryProgramBuildsWithoutAWordFromTheDriver) {
  const std::vector<ffglqs::ProgramText> programs = Listed();
  std::vector<std::string> names;
  for (const ffglqs::ProgramText& p : programs) {
    EXPECT_EQ(BuildAndListen(p), "") << p.name;
    EXPECT_EQ(std::count(names.begin(), names.end(), p.name), 0) << p.name << " twice: files would overwrite";
    names.push_back(p.name);
  }
  for (const char* expected : {"main", "pre", "pass_physics", "debris_composite", "eye_clone_tiles", "passthrough",
                               "look_surveillance", "look_face_card_relight_reveal_logo_faceless"})
    EXPECT_NE(std::find(names.begin(), names.end(), expected), names.end()) << expected;
}

std::vector<std::pair<std::string, std::string>>* gAskedFor = nullptr;

TEST_F(FaceProgramsTest, EveryProgramBuiltWhileRenderingIsListed) {
  std::vector<std::pair<std::string, std::string>> asked;
  gAskedFor = &asked;
  ffglex::SetProgramObserverForTests([](std::string_view v, std::string_view f) { gAskedFor->emplace_back(v, f); });
  {
    gltest::OutputTarget out(kW, kH);
    gltest::InputTexture in(kW, kH, gltest::Solid(kW, kH, {120, 100, 90, 255}));
    out.Bind();
    testsupport::InProcessInstance inst(kW, kH);
    ASSERT_TRUE(inst.ok());
    for (auto [name, v] : {std::pair{"Material", 3.f}, {"Render_Scale", 3.f}}) inst.Set(name, v);
    const std::vector<facetest::FaceRecord> faces = {
        {{0.3f, 0.3f, 0.5f, 0.7f}, {1.f, 1.f, 0.9f, 2.f}, {0.36f, 0.55f, 0.44f, 0.55f}, {0.4f, 0.45f, 0.4f, 0.38f}}};
    for (bool switchesOn : {false, true}) {  // with them debris, without them the scaled picture's blit
      inst.Set("Debris", switchesOn ? 1.f : 0.f);
      inst.Set("Studio_3D", switchesOn ? 0.5f : 0.f);
      inst.Set("Motion_Mode", switchesOn ? 1.f : 0.f);
      inst.Set("Logo_Place", switchesOn ? 2.f : 0.f);
      for (int look = 0; look < face::kLookCount; ++look) {
        inst.Set("Style", float(look));
        for (bool withFaces : {true, false}) {
          facetest::gFaces = withFaces ? faces : std::vector<facetest::FaceRecord>{};
          out.Bind();
          ASSERT_TRUE(inst.Process(in.desc(), out.fbo()));
        }
      }
    }
  }
  ffglex::SetProgramObserverForTests(nullptr);
  gAskedFor = nullptr;
  facetest::gFaces.clear();
  const std::vector<ffglqs::ProgramText> listed = Listed();
  EXPECT_GT(asked.size(), size_t(2 * face::kLookCount));
  for (const auto& [vertex, fragment] : asked) {
    const bool found = std::any_of(listed.begin(), listed.end(), [&](const ffglqs::ProgramText& p) {
      return p.vertex == vertex && p.fragment == fragment;
    });
    EXPECT_TRUE(found) << "a program built while rendering is not listed; its fragment text begins:\n"
                       << fragment.substr(0, 400);
  }
}

// Circuit's own programs (full and faceless) cannot be built, as on a driver that rejects them: the
// look draws with the full program, the same picture, never a black frame.
TEST_F(FaceProgramsTest, ALookProgramThatFailsLeavesTheFullProgramDrawing) {
  gltest::OutputTarget out(kW, kH);
  std::vector<Rgba8> gradient(size_t(kW) * kH);
  for (int y = 0; y < kH; ++y)
    for (int x = 0; x < kW; ++x) gradient[size_t(y) * kW + x] = {uint8_t(x * 255 / kW), uint8_t(y * 255 / kH), 80, 255};
  gltest::InputTexture in(kW, kH, gradient);
  facetest::gFaces = {
      {{0.3f, 0.3f, 0.5f, 0.7f}, {1.f, 1.f, 0.9f, 2.f}, {0.36f, 0.55f, 0.44f, 0.55f}, {0.4f, 0.45f, 0.4f, 0.38f}}};
  auto render = [&] {
    out.Bind();
    testsupport::InProcessInstance inst(kW, kH);
    EXPECT_TRUE(inst.ok());
    inst.Set("Style", 3.f);
    inst.SetTime(1.5);
    EXPECT_TRUE(inst.Process(in.desc(), out.fbo()));
    return out.Read();
  };
  const std::vector<Rgba8> own = render();
  ffglex::SetProgramFailureForTests([](std::string_view, std::string_view fragment) {
    return fragment.find("#define FACE_LOOK 3\n") != std::string_view::npos;
  });
  const std::vector<Rgba8> full = render();
  ffglex::SetProgramFailureForTests(nullptr);
  facetest::gFaces.clear();
  size_t differing = 0, black = 0;
  for (size_t i = 0; i < own.size(); ++i) {
    differing += std::max({std::abs(own[i].r - full[i].r), std::abs(own[i].g - full[i].g), std::abs(own[i].b - full[i].b)}) > 1;
    black += full[i].r + full[i].g + full[i].b == 0;
  }
  EXPECT_EQ(differing, 0u);
  EXPECT_LT(black, full.size() / 100);
}

}  // namespace
