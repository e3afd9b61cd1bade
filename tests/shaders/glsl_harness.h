// Renders GLSL on the headless context (llvmpipe) for tests: compiles a fragment text behind the
// standard header with the effect vertex stage, draws the full-screen quad into an RGBA32F target
// and reads the pixels back.
#pragma once
#include <GL/glew.h>
#include <gtest/gtest.h>

#include <array>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace glsl_test {

// Standard uniforms in their fixed order, then the given declarations, one per line.
std::string StandardHeader(const std::vector<std::string>& declarations = {});
// "uniform float Name;" for each name.
std::vector<std::string> FloatUniforms(std::initializer_list<const char*> names);

// header + guarded math + the common library and the body with built-in calls redirected, as the
// wrapper would see a library user.
std::string LibraryProgramText(const std::string& header, std::string_view body);

struct Pixels {
  int w = 0, h = 0;
  std::vector<float> rgba;  // rows bottom to top
  std::array<float, 4> at(int x, int y) const {
    const float* p = &rgba[4 * (size_t(y) * w + x)];
    return {p[0], p[1], p[2], p[3]};
  }
};

class Program {
 public:
  Program() = default;
  explicit Program(GLuint id) : id_(id) {}
  Program(Program&& o) noexcept : id_(o.id_) { o.id_ = 0; }
  Program& operator=(Program&& o) noexcept { std::swap(id_, o.id_); return *this; }
  ~Program() { if (id_) glDeleteProgram(id_); }
  GLuint id() const { return id_; }
  explicit operator bool() const { return id_ != 0; }
  // Uniform setters; the program is made current. Unknown names are ignored, as by the SDK.
  void set(const char* name, float v) const;
  void set(const char* name, int v) const;
  void set(const char* name, float x, float y) const;
  void set(const char* name, float x, float y, float z, float w) const;
  void set4v(const char* name, const std::vector<float>& values) const;
  void set2v(const char* name, const std::vector<float>& values) const;

 private:
  GLuint id_ = 0;
};

class Texture {
 public:
  // RGBA32F texture from w * h * 4 floats (rows bottom to top), nearest filtering, clamp to edge.
  // Unit 31 is the harness's scratch unit; tests bind to the others.
  Texture(int w, int h, const std::vector<float>& rgba);
  Texture(const Texture&) = delete;
  Texture& operator=(const Texture&) = delete;
  ~Texture() { glDeleteTextures(1, &id_); }
  GLuint id() const { return id_; }
  void bind(int unit) const;

 private:
  GLuint id_ = 0;
};

// Makes the headless context current (once per process) and answers whether GL is usable.
bool EnsureContext(std::string* error);

// Compiles and links the fragment text with the effect vertex stage; on failure returns an empty
// program and the compiler or linker log.
Program Build(const std::string& fragment, std::string* log);

// Draws the program over a w x h RGBA32F target and reads it back. resolution is set to (w, h) or
// to the given output size (pre passes run at their own size for a larger picture); maxUV stays as
// set (Build sets (1, 1)).
Pixels Render(const Program& program, int w, int h, float resolutionW = 0, float resolutionH = 0);

// Fixture: fails the test when there is no GL context; BuildChecked reports the compiler log.
class GlTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string error;
    ASSERT_TRUE(EnsureContext(&error)) << error;
  }
  static Program BuildChecked(const std::string& fragment) {
    std::string log;
    Program p = Build(fragment, &log);
    EXPECT_TRUE(p) << log;
    return p;
  }
};

}  // namespace glsl_test
