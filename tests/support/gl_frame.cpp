/*
 * Provides the GL textures and framebuffer through which a test feeds a plug-in and reads back its
 * picture. Input is uploaded once at construction; an output target starts as transparent black,
 * is bound before drawing and read afterwards. A GL context must be current from construction to
 * destruction.
 */
#include "gl_frame.h"

#include <algorithm>

namespace gltest {

InputTexture::InputTexture(int w, int h, const std::vector<Rgba8>& pixels, int hw, int hh) {
  // The default hardware size of 0 therefore means no padding.
  hw = std::max(hw, w), hh = std::max(hh, h);
  desc_ = {uint32_t(w), uint32_t(h), uint32_t(hw), uint32_t(hh), 0};
  std::vector<Rgba8> padded(size_t(hw) * hh, Rgba8{255, 0, 255, 255});  // magenta outside the image
  // Rows are copied one by one because the padded rows are longer: with w = 3 and hw = 4, row 2
  // moves from index 6 to index 8.
  for (int y = 0; y < h; ++y) std::copy_n(&pixels[size_t(y) * w], w, &padded[size_t(y) * hw]);
  glGenTextures(1, &desc_.Handle);
  glBindTexture(GL_TEXTURE_2D, desc_.Handle);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, hw, hh, 0, GL_RGBA, GL_UNSIGNED_BYTE, padded.data());
  // Only level 0 is uploaded, and GL's default minifying filter would need mipmaps.
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
  glBindTexture(GL_TEXTURE_2D, 0);
}

OutputTarget::OutputTarget(int w, int h) : w_(w), h_(h) {
  glGenTextures(1, &tex_);
  glBindTexture(GL_TEXTURE_2D, tex_);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, w, h, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
  glBindTexture(GL_TEXTURE_2D, 0);
  glGenFramebuffers(1, &fbo_);
  glBindFramebuffer(GL_FRAMEBUFFER, fbo_);
  glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, tex_, 0);
  glClearColor(0, 0, 0, 0);
  glClear(GL_COLOR_BUFFER_BIT);
  glBindFramebuffer(GL_FRAMEBUFFER, 0);
}

OutputTarget::~OutputTarget() {
  glDeleteFramebuffers(1, &fbo_);
  glDeleteTextures(1, &tex_);
}

void OutputTarget::Bind() const {
  glBindFramebuffer(GL_FRAMEBUFFER, fbo_);
  glViewport(0, 0, w_, h_);
}

std::vector<Rgba8> OutputTarget::Read() const {
  std::vector<Rgba8> px(size_t(w_) * h_);
  // The caller's read binding is put back after the read.
  GLint prev = 0;
  glGetIntegerv(GL_READ_FRAMEBUFFER_BINDING, &prev);
  glBindFramebuffer(GL_READ_FRAMEBUFFER, fbo_);
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glReadPixels(0, 0, w_, h_, GL_RGBA, GL_UNSIGNED_BYTE, px.data());
  glBindFramebuffer(GL_READ_FRAMEBUFFER, GLuint(prev));
  return px;
}

std::vector<Rgba8> Solid(int w, int h, Rgba8 c) { return std::vector<Rgba8>(size_t(w) * h, c); }

NameCounts CountNames(GLuint range) {
  NameCounts n{};
  // Name 0 is never an object. Names that were generated but never bound do not count as textures,
  // buffers or framebuffers yet.
  for (GLuint i = 1; i <= range; ++i) {
    n.textures += glIsTexture(i);
    n.framebuffers += glIsFramebuffer(i);
    n.programs += glIsProgram(i);
    n.shaders += glIsShader(i);
    n.buffers += glIsBuffer(i);
    n.vertexArrays += glIsVertexArray(i);
    n.queries += glIsQuery(i);
  }
  return n;
}

}  // namespace gltest
