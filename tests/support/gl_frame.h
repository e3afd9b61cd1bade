// Host-side GL objects for driving a plug-in in tests: an RGBA8 input texture (optionally padded to a
// larger hardware size), an RGBA8 output framebuffer, and pixel read-back.
#pragma once
#include <GL/glew.h>

#include <array>
#include <cstdint>
#include <vector>

#include "sdk/ffgl_abi.h"

namespace gltest {

struct Rgba8 {
  uint8_t r, g, b, a;
  bool operator==(const Rgba8&) const = default;
};

class InputTexture {
 public:
  // w x h pixels (rows bottom to top) in a texture of hardware size hw x hh (>= w x h).
  InputTexture(int w, int h, const std::vector<Rgba8>& pixels, int hw = 0, int hh = 0);
  ~InputTexture() { glDeleteTextures(1, &desc_.Handle); }
  InputTexture(const InputTexture&) = delete;
  InputTexture& operator=(const InputTexture&) = delete;
  ffgl::FFGLTextureStruct* desc() { return &desc_; }

 private:
  ffgl::FFGLTextureStruct desc_{};
};

class OutputTarget {
 public:
  OutputTarget(int w, int h);
  ~OutputTarget();
  OutputTarget(const OutputTarget&) = delete;
  OutputTarget& operator=(const OutputTarget&) = delete;
  // Binds the framebuffer and sets the viewport, as a host does before each frame.
  void Bind() const;
  GLuint fbo() const { return fbo_; }
  int width() const { return w_; }
  int height() const { return h_; }
  // Reads the framebuffer (rows bottom to top).
  std::vector<Rgba8> Read() const;
  Rgba8 At(const std::vector<Rgba8>& px, int x, int y) const { return px[size_t(y) * w_ + x]; }

 private:
  int w_, h_;
  GLuint fbo_ = 0, tex_ = 0;
};

// A uniformly coloured w x h picture.
std::vector<Rgba8> Solid(int w, int h, Rgba8 c);

// Number of live GL names of each kind among the first `range` names.
struct NameCounts {
  int textures, framebuffers, programs, shaders, buffers, vertexArrays, queries;
  bool operator==(const NameCounts&) const = default;
};
NameCounts CountNames(GLuint range = 4096);

}  // namespace gltest
