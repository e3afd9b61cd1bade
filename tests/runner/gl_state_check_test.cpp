// The default-state checker against a real context: each departure from the host's default state
// is reported on its own, undoing it clears the report, and the check leaves the state alone.
#include "gl_state_check.h"

#include <GL/glew.h>
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "gl_test.h"

namespace {

// Runs the state checker against a real GL context. The first test applies one departure at a
// time, expects exactly one matching report, undoes it and expects none; the second does the same
// for the host's framebuffer and viewport. Both depend on starting clean and on each step being
// undone, since a leftover would count as an extra difference in the next one. This helper puts
// the reports one to a line for the failure messages.
std::string joined(const std::vector<std::string>& v) {
  std::string s;
  for (const std::string& d : v) s += d + "\n";
  return s;
}

using GLStateCheckTest = testsupport::GLTest;

// What the program draws is irrelevant, but it has to link, because glUseProgram rejects one that
// hasn't. The shaders are deleted while attached, so they live until the program is deleted.
GLuint trivial_program() {
  const char* vs = "#version 410 core\nvoid main() { gl_Position = vec4(0.0); }\n";
  const char* fs = "#version 410 core\nout vec4 c;\nvoid main() { c = vec4(1.0); }\n";
  GLuint p = glCreateProgram();
  for (auto [stage, text] : {std::pair{GL_VERTEX_SHADER, vs}, std::pair{GL_FRAGMENT_SHADER, fs}}) {
    GLuint s = glCreateShader(stage);
    glShaderSource(s, 1, &text, nullptr);
    glCompileShader(s);
    glAttachShader(p, s);
    glDeleteShader(s);
  }
  glLinkProgram(p);
  return p;
}

TEST_F(GLStateCheckTest, ReportsEachDepartureFromTheDefaultState) {
  // Fatal, because the cases below assume an empty list before each change.
  ASSERT_TRUE(gl_state_differences().empty()) << joined(gl_state_differences());
  GLuint program = trivial_program(), tex = 0, buf = 0, vao = 0;
  glGenTextures(1, &tex);
  glGenBuffers(1, &buf);
  glGenVertexArrays(1, &vao);
  // The expected text is only a part of the report, so object names that vary between runs don't
  // matter. std::function lets lambdas with and without captures share one array.
  struct Case {
    const char* expected;
    std::function<void()> apply, undo;
  };
  const Case cases[] = {
      {"is in use", [&] { glUseProgram(program); }, [] { glUseProgram(0); }},
      {"active texture unit is 2", [] { glActiveTexture(GL_TEXTURE2); }, [] { glActiveTexture(GL_TEXTURE0); }},
      {"is bound to GL_TEXTURE_2D on unit 0", [&] { glBindTexture(GL_TEXTURE_2D, tex); },
       [] { glBindTexture(GL_TEXTURE_2D, 0); }},
      {"is bound to GL_TEXTURE_2D on unit 15",
       [&] {
         // Unit 0 is made active again after the binding; otherwise the active unit would be
         // reported as a second difference and the count of 1 would fail.
         glActiveTexture(GL_TEXTURE15);
         glBindTexture(GL_TEXTURE_2D, tex);
         glActiveTexture(GL_TEXTURE0);
       },
       [] {
         glActiveTexture(GL_TEXTURE15);
         glBindTexture(GL_TEXTURE_2D, 0);
         glActiveTexture(GL_TEXTURE0);
       }},
      {"is bound to GL_ARRAY_BUFFER", [&] { glBindBuffer(GL_ARRAY_BUFFER, buf); },
       [] { glBindBuffer(GL_ARRAY_BUFFER, 0); }},
      {"is bound to GL_PIXEL_PACK_BUFFER", [&] { glBindBuffer(GL_PIXEL_PACK_BUFFER, buf); },
       [] { glBindBuffer(GL_PIXEL_PACK_BUFFER, 0); }},
      {"is bound to GL_UNIFORM_BUFFER", [&] { glBindBuffer(GL_UNIFORM_BUFFER, buf); },
       [] { glBindBuffer(GL_UNIFORM_BUFFER, 0); }},
      {"vertex array", [&] { glBindVertexArray(vao); }, [] { glBindVertexArray(0); }},
      {"polygon mode", [] { glPolygonMode(GL_FRONT_AND_BACK, GL_LINE); },
       [] { glPolygonMode(GL_FRONT_AND_BACK, GL_FILL); }},
      {"face culling is enabled", [] { glEnable(GL_CULL_FACE); }, [] { glDisable(GL_CULL_FACE); }},
      {"front face", [] { glFrontFace(GL_CW); }, [] { glFrontFace(GL_CCW); }},
      {"blending is enabled", [] { glEnable(GL_BLEND); }, [] { glDisable(GL_BLEND); }},
      {"blend equation (alpha)", [] { glBlendEquationSeparate(GL_FUNC_ADD, GL_MAX); },
       [] { glBlendEquation(GL_FUNC_ADD); }},
      {"blend destination factor (RGB)", [] { glBlendFuncSeparate(GL_ONE, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ZERO); },
       [] { glBlendFunc(GL_ONE, GL_ZERO); }},
      {"depth test is enabled", [] { glEnable(GL_DEPTH_TEST); }, [] { glDisable(GL_DEPTH_TEST); }},
      {"depth function", [] { glDepthFunc(GL_LEQUAL); }, [] { glDepthFunc(GL_LESS); }},
      {"depth writes are off", [] { glDepthMask(GL_FALSE); }, [] { glDepthMask(GL_TRUE); }},
      {"colour mask is RGB- (expected RGBA)", [] { glColorMask(1, 1, 1, 0); }, [] { glColorMask(1, 1, 1, 1); }},
  };
  for (const Case& c : cases) {
    c.apply();
    std::vector<std::string> d = gl_state_differences();
    // Fatal, since d[0] is read next. Exactly one entry also proves that the change isn't reported
    // under a second heading.
    ASSERT_EQ(d.size(), 1u) << c.expected << "\n" << joined(d);
    EXPECT_NE(d[0].find(c.expected), std::string::npos) << d[0];
    // Must restore the default completely, as the next case starts from whatever is left here.
    c.undo();
    EXPECT_TRUE(gl_state_differences().empty()) << c.expected << " not undone:\n" << joined(gl_state_differences());
  }
  // The check walks every texture unit but leaves the active one where it was.
  glActiveTexture(GL_TEXTURE4);
  // The result is dropped on purpose: unit 4 is a departure itself, and only the effect of the
  // call on the active unit is of interest.
  gl_state_differences();
  GLint active = 0;
  glGetIntegerv(GL_ACTIVE_TEXTURE, &active);
  EXPECT_EQ(active, GL_TEXTURE4);
  glActiveTexture(GL_TEXTURE0);
  // Covers the whole test: an error raised by a case or by the checker's own queries would still
  // be pending here.
  EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
  glDeleteProgram(program);
  glDeleteTextures(1, &tex);
  glDeleteBuffers(1, &buf);
  glDeleteVertexArrays(1, &vao);
}

TEST_F(GLStateCheckTest, ReportsAnotherFramebufferOrViewportThanTheHosts) {
  GLuint fbo = 0, tex = 0;
  glGenTextures(1, &tex);
  glBindTexture(GL_TEXTURE_2D, tex);
  // Storage of 16x8 matches the viewport set below; no pixels are uploaded, since nothing is drawn
  // or read.
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, 16, 8, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
  glBindTexture(GL_TEXTURE_2D, 0);
  glGenFramebuffers(1, &fbo);
  glBindFramebuffer(GL_FRAMEBUFFER, fbo);
  glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, tex, 0);
  glViewport(0, 0, 16, 8);
  EXPECT_TRUE(gl_host_target_differences(fbo, 0, 0, 16, 8).empty());
  // Only the width is wrong, so the report has to show the full rectangle, both found and
  // expected.
  glViewport(0, 0, 8, 8);
  std::vector<std::string> d = gl_host_target_differences(fbo, 0, 0, 16, 8);
  ASSERT_EQ(d.size(), 1u) << joined(d);
  EXPECT_EQ(d[0], "viewport is 0,0 8x8 (expected 0,0 16x8)");
  // The right viewport comes back before the framebuffer is changed, so that the second check has
  // a single difference to report.
  glViewport(0, 0, 16, 8);
  glBindFramebuffer(GL_FRAMEBUFFER, 0);
  d = gl_host_target_differences(fbo, 0, 0, 16, 8);
  ASSERT_EQ(d.size(), 1u) << joined(d);
  EXPECT_NE(d[0].find("framebuffer 0 is bound"), std::string::npos) << d[0];
  // Framebuffer 0 is already bound, so the objects are deleted while no longer in use.
  glDeleteFramebuffers(1, &fbo);
  glDeleteTextures(1, &tex);
}

}  // namespace
