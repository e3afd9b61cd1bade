// OpenGL on Windows under Wine: the hidden-window core context, our entry points (with the
// opengl32.dll fallback for GL 1.1), the context identity, and a real draw read back.
#include <gtest/gtest.h>
#include <windows.h>

#include <thread>

#include "platform/platform.h"
#include "sdk/gl.h"
#include "tests/support/gl_test.h"

namespace {

using WindowsGL = testsupport::GLTest;

TEST_F(WindowsGL, CoreContextOfAtLeast41) {
  // Starting from zero, a query that writes nothing fails the checks below.
  GLint major = 0, minor = 0, profile = 0;
  glGetIntegerv(GL_MAJOR_VERSION, &major);
  glGetIntegerv(GL_MINOR_VERSION, &minor);
  glGetIntegerv(GL_CONTEXT_PROFILE_MASK, &profile);
  // Joins the version into one number, so 4.1 gives 41 and 3.3 gives 33.
  EXPECT_GE(major * 10 + minor, 41);
  EXPECT_TRUE(profile & GL_CONTEXT_CORE_PROFILE_BIT);
}

TEST_F(WindowsGL, EntryPointsFromWglAndOpengl32) {
  struct Case {
    const char* name;
    bool present;
  };
  const Case cases[] = {
      {"glClear", true},         // GL 1.1: only opengl32.dll exports it
      {"glGetString", true},     // GL 1.1
      {"glCreateProgram", true}, // GL 2.0: from the driver through wglGetProcAddress
      {"glFenceSync", true},     // GL 3.2
      {"glQueryCounter", true},  // GL 3.3
      {"glNoSuchFunctionAnywhere", false},
  };
  // wglGetProcAddress needs a current context, which the fixture has made by now.
  for (const Case& c : cases) EXPECT_EQ(gl_windows::proc_address(c.name) != nullptr, c.present) << c.name;
  EXPECT_NE(glClear, nullptr);
  EXPECT_NE(glGetQueryObjectui64v, nullptr);
}

TEST_F(WindowsGL, ContextIdentityFollowsTheCurrentContext) {
  EXPECT_EQ(platform::current_gl_context(), gl_->context());
  // Starts non-null, so the nullptr expected below can come only from the call on the other
  // thread.
  void* elsewhere = gl_;  // current here, so not current on another thread
  std::thread([&] { elsewhere = platform::current_gl_context(); }).join();
  EXPECT_EQ(elsewhere, nullptr);
  gl_->release_current();
  EXPECT_EQ(platform::current_gl_context(), nullptr);
  // The context must be current again before the test goes on.
  ASSERT_TRUE(gl_->make_current());
  EXPECT_EQ(platform::current_gl_context(), gl_->context());
}

// Returns the shader even when compilation fails, since ASSERT cannot be used in a function that
// returns a value; the failure is recorded and linking then stops the test. The caller deletes the
// shader.
GLuint compile(GLenum kind, const char* text) {
  GLuint shader = glCreateShader(kind);
  glShaderSource(shader, 1, &text, nullptr);
  glCompileShader(shader);
  GLint ok = 0;
  glGetShaderiv(shader, GL_COMPILE_STATUS, &ok);
  EXPECT_TRUE(ok);
  return shader;
}

TEST_F(WindowsGL, ShaderDrawIsReadBack) {
  const int w = 8, h = 4;
  GLuint texture = 0, framebuffer = 0, vao = 0;
  glGenTextures(1, &texture);
  glBindTexture(GL_TEXTURE_2D, texture);
  // Allocates storage only; the contents are undefined until the clear below.
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, w, h, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
  glGenFramebuffers(1, &framebuffer);
  glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
  glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, texture, 0);
  ASSERT_EQ(glCheckFramebufferStatus(GL_FRAMEBUFFER), GLenum(GL_FRAMEBUFFER_COMPLETE));

  // A triangle covering the left half only: x from -3 to 0 in clip space.
  GLuint program = glCreateProgram();
  // The corners come from gl_VertexID, so no vertex buffer is needed. The slanted edge is at y =
  // 1.67 where x = -1, above the top of the view, so the whole left half is covered. The right
  // edge at x = 0 falls between the pixel centres 3.5 and 4.5, which leaves no pixel in doubt.
  GLuint vs = compile(GL_VERTEX_SHADER, R"(#version 410 core
    const vec2 corners[3] = vec2[](vec2(-3.0, -1.0), vec2(0.0, -1.0), vec2(0.0, 3.0));
    void main() { gl_Position = vec4(corners[gl_VertexID], 0.0, 1.0); })");
  GLuint fs = compile(GL_FRAGMENT_SHADER, R"(#version 410 core
    uniform vec4 color; out vec4 fragColor;
    void main() { fragColor = color; })");
  glAttachShader(program, vs);
  glAttachShader(program, fs);
  glLinkProgram(program);
  GLint linked = 0;
  glGetProgramiv(program, GL_LINK_STATUS, &linked);
  ASSERT_TRUE(linked);

  glViewport(0, 0, w, h);
  glClearColor(0.0f, 0.0f, 0.0f, 1.0f);
  glClear(GL_COLOR_BUFFER_BIT);
  glUseProgram(program);
  // glUniform4f writes to the program in use, so it has to follow glUseProgram.
  glUniform4f(glGetUniformLocation(program, "color"), 0.2f, 0.4f, 0.6f, 1.0f);
  // A core profile refuses to draw without a bound vertex array, even when the shader reads no
  // attributes.
  glGenVertexArrays(1, &vao);
  glBindVertexArray(vao);
  glDrawArrays(GL_TRIANGLES, 0, 3);

  unsigned char pixels[w * h * 4] = {};
  // Rows arrive from the bottom up, which does not matter here because all rows are alike.
  glReadPixels(0, 0, w, h, GL_RGBA, GL_UNSIGNED_BYTE, pixels);
  EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      const unsigned char* p = pixels + (y * w + x) * 4;
      const bool left = x < w / 2;
      // 0.2, 0.4 and 0.6 times 255 are 51, 102 and 153. The right half keeps the clear colour,
      // black with alpha 255.
      EXPECT_EQ(p[0], left ? 51 : 0) << x << "," << y;
      EXPECT_EQ(p[1], left ? 102 : 0) << x << "," << y;
      EXPECT_EQ(p[2], left ? 153 : 0) << x << "," << y;
      EXPECT_EQ(p[3], 255) << x << "," << y;
    }

  glBindVertexArray(0);
  glUseProgram(0);
  glBindFramebuffer(GL_FRAMEBUFFER, 0);
  glDeleteVertexArrays(1, &vao);
  // The shaders are still attached, so they are only marked here and go when the program is
  // deleted.
  glDeleteShader(vs);
  glDeleteShader(fs);
  glDeleteProgram(program);
  glDeleteFramebuffers(1, &framebuffer);
  glDeleteTextures(1, &texture);
}

}  // namespace
