// One program takes over the uniform values of another built from a variant of its text.
#include <gtest/gtest.h>

#include "gl_test.h"
#include "program_cache.h"
#include "uniform_copy.h"

namespace {

constexpr const char* kVertex = R"(#version 410 core
layout( location = 0 ) in vec4 vPosition;
void main() { gl_Position = vPosition; }
)";

// Both programs declare every uniform; `variant` reads them in another order and leaves one out.
std::string Fragment(bool variant) {
  std::string text = R"(#version 410 core
uniform float gain;
uniform vec2 offset;
uniform vec3 tint;
uniform vec4 boxes[3];
uniform int count;
uniform bool labels;
uniform ivec2 cell;
uniform sampler2D picture;
uniform float onlyInFirst;
out vec4 fragColor;
void main()
{
    vec4 c = texture( picture, offset ) * gain + vec4( tint, float( count + cell.x + cell.y ) );
    if( labels ) c += boxes[ 0 ] + boxes[ 1 ] + boxes[ 2 ];
)";
  text += variant ? "    fragColor = c.abgr;\n}\n" : "    fragColor = c + onlyInFirst;\n}\n";
  return text;
}

class UniformCopyTest : public testsupport::GLTest {};

TEST_F(UniformCopyTest, EveryUniformOfTheSecondTakesTheFirstsValue) {
  const GLuint from = ffglex::AcquireProgram(kVertex, Fragment(false));
  const GLuint to = ffglex::AcquireProgram(kVertex, Fragment(true));
  ASSERT_TRUE(from && to);
  auto at = [](GLuint p, const char* name) { return glGetUniformLocation(p, name); };
  glProgramUniform1f(from, at(from, "gain"), 0.75f);
  glProgramUniform2f(from, at(from, "offset"), 0.25f, -3.5f);
  glProgramUniform3f(from, at(from, "tint"), 1.f, 2.f, 3.f);
  const float boxes[12] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12};
  glProgramUniform4fv(from, at(from, "boxes"), 3, boxes);
  glProgramUniform1i(from, at(from, "count"), 17);
  glProgramUniform1i(from, at(from, "labels"), 1);
  glProgramUniform2i(from, at(from, "cell"), -4, 9);
  glProgramUniform1i(from, at(from, "picture"), 6);
  glProgramUniform1f(from, at(from, "onlyInFirst"), 5.f);

  ffglex::CopyUniforms(from, to);

  float f[4] = {};
  glGetUniformfv(to, at(to, "gain"), f);
  EXPECT_EQ(f[0], 0.75f);
  glGetUniformfv(to, at(to, "offset"), f);
  EXPECT_EQ(f[0], 0.25f);
  EXPECT_EQ(f[1], -3.5f);
  glGetUniformfv(to, at(to, "tint"), f);
  EXPECT_EQ(f[2], 3.f);
  for (int i = 0; i < 3; ++i) {
    const std::string name = "boxes[" + std::to_string(i) + "]";
    glGetUniformfv(to, at(to, name.c_str()), f);
    for (int c = 0; c < 4; ++c) EXPECT_EQ(f[c], boxes[4 * i + c]) << name << "." << c;
  }
  GLint n[4] = {};
  glGetUniformiv(to, at(to, "count"), n);
  EXPECT_EQ(n[0], 17);
  glGetUniformiv(to, at(to, "labels"), n);
  EXPECT_EQ(n[0], 1);
  glGetUniformiv(to, at(to, "cell"), n);
  EXPECT_EQ(n[0], -4);
  EXPECT_EQ(n[1], 9);
  glGetUniformiv(to, at(to, "picture"), n);
  EXPECT_EQ(n[0], 6) << "a sampler's texture unit";
  EXPECT_EQ(at(to, "onlyInFirst"), -1) << "the variant does not read it";
  EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));

  ffglex::CopyUniforms(to, from);  // from the variant back: what it lacks keeps its value
  glGetUniformfv(from, at(from, "onlyInFirst"), f);
  EXPECT_EQ(f[0], 5.f);
  ffglex::ReleaseProgram(from);
  ffglex::ReleaseProgram(to);
}

}  // namespace

// The suites' context is a debug context whose driver messages are heard: a wrong call is reported
// (the suites fail on any report after each test).
using DriverMessagesTest = testsupport::GLTest;
TEST_F(DriverMessagesTest, AWrongCallIsReported) {
  ASSERT_TRUE(debugLog_) << "this driver offers no debug output";
  glEnable(0x1234);
  glGetError();
  const std::vector<std::string> messages = take_gl_debug_messages();
  ASSERT_EQ(messages.size(), 1u);
  EXPECT_EQ(messages[0].rfind("error: ", 0), 0u) << messages[0];
  EXPECT_NE(messages[0].find("GL_INVALID_ENUM"), std::string::npos) << messages[0];
}
