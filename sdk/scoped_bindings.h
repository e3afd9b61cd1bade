// Scoped GL bindings: each binds on construction and restores what was bound before on destruction.
#pragma once
#include "gl.h"

namespace ffglex {

class ScopedShaderBinding {
 public:
  explicit ScopedShaderBinding(GLuint program) {
    glGetIntegerv(GL_CURRENT_PROGRAM, &prev_);
    glUseProgram(program);
  }
  ~ScopedShaderBinding() { glUseProgram(static_cast<GLuint>(prev_)); }
  ScopedShaderBinding(const ScopedShaderBinding&) = delete;
  ScopedShaderBinding& operator=(const ScopedShaderBinding&) = delete;

 private:
  GLint prev_ = 0;
};

class ScopedVAOBinding {
 public:
  explicit ScopedVAOBinding(GLuint vao) {
    glGetIntegerv(GL_VERTEX_ARRAY_BINDING, &prev_);
    glBindVertexArray(vao);
  }
  ~ScopedVAOBinding() { glBindVertexArray(static_cast<GLuint>(prev_)); }
  ScopedVAOBinding(const ScopedVAOBinding&) = delete;
  ScopedVAOBinding& operator=(const ScopedVAOBinding&) = delete;

 private:
  GLint prev_ = 0;
};

class ScopedBufferBinding {
 public:
  ScopedBufferBinding(GLenum target, GLuint buffer) : target_(target) {
    glGetIntegerv(BindingQuery(target), &prev_);
    glBindBuffer(target, buffer);
  }
  ~ScopedBufferBinding() { glBindBuffer(target_, static_cast<GLuint>(prev_)); }
  ScopedBufferBinding(const ScopedBufferBinding&) = delete;
  ScopedBufferBinding& operator=(const ScopedBufferBinding&) = delete;

 private:
  static GLenum BindingQuery(GLenum target) {
    switch (target) {
      case GL_ARRAY_BUFFER: return GL_ARRAY_BUFFER_BINDING;
      case GL_PIXEL_PACK_BUFFER: return GL_PIXEL_PACK_BUFFER_BINDING;
      case GL_PIXEL_UNPACK_BUFFER: return GL_PIXEL_UNPACK_BUFFER_BINDING;
      case GL_UNIFORM_BUFFER: return GL_UNIFORM_BUFFER_BINDING;
      default: return GL_ELEMENT_ARRAY_BUFFER_BINDING;
    }
  }
  GLenum target_;
  GLint prev_ = 0;
};

class ScopedFBOBinding {
 public:
  explicit ScopedFBOBinding(GLuint fbo) {
    glGetIntegerv(GL_DRAW_FRAMEBUFFER_BINDING, &prevDraw_);
    glGetIntegerv(GL_READ_FRAMEBUFFER_BINDING, &prevRead_);
    glBindFramebuffer(GL_FRAMEBUFFER, fbo);
  }
  ~ScopedFBOBinding() {
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, static_cast<GLuint>(prevDraw_));
    glBindFramebuffer(GL_READ_FRAMEBUFFER, static_cast<GLuint>(prevRead_));
  }
  ScopedFBOBinding(const ScopedFBOBinding&) = delete;
  ScopedFBOBinding& operator=(const ScopedFBOBinding&) = delete;

 private:
  GLint prevDraw_ = 0, prevRead_ = 0;
};

// Makes a texture unit active for the scope.
class ScopedSamplerActivation {
 public:
  explicit ScopedSamplerActivation(GLuint unit) {
    glGetIntegerv(GL_ACTIVE_TEXTURE, &prev_);
    glActiveTexture(GL_TEXTURE0 + unit);
  }
  ~ScopedSamplerActivation() { glActiveTexture(static_cast<GLenum>(prev_)); }
  ScopedSamplerActivation(const ScopedSamplerActivation&) = delete;
  ScopedSamplerActivation& operator=(const ScopedSamplerActivation&) = delete;

 private:
  GLint prev_ = GL_TEXTURE0;
};

// Binds a 2D texture on the active unit for the scope.
class Scoped2DTextureBinding {
 public:
  explicit Scoped2DTextureBinding(GLuint texture) {
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &prev_);
    glBindTexture(GL_TEXTURE_2D, texture);
  }
  ~Scoped2DTextureBinding() { glBindTexture(GL_TEXTURE_2D, static_cast<GLuint>(prev_)); }
  Scoped2DTextureBinding(const Scoped2DTextureBinding&) = delete;
  Scoped2DTextureBinding& operator=(const Scoped2DTextureBinding&) = delete;

 private:
  GLint prev_ = 0;
};

// Saves the 2D texture binding of the active unit and the pixel-unpack state, binds a texture and
// sets up a tightly packed client-memory upload (no unpack buffer, alignment 1, no row length or
// skips), whatever the host left set; restores everything on scope exit.
class ScopedTextureUpload {
 public:
  explicit ScopedTextureUpload(GLuint texture) {
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &texture_);
    glGetIntegerv(GL_UNPACK_ALIGNMENT, &alignment_);
    glGetIntegerv(GL_UNPACK_ROW_LENGTH, &row_length_);
    glGetIntegerv(GL_UNPACK_SKIP_ROWS, &skip_rows_);
    glGetIntegerv(GL_UNPACK_SKIP_PIXELS, &skip_pixels_);
    glGetIntegerv(GL_PIXEL_UNPACK_BUFFER_BINDING, &unpack_buffer_);
    if (unpack_buffer_) glBindBuffer(GL_PIXEL_UNPACK_BUFFER, 0);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
    glPixelStorei(GL_UNPACK_SKIP_ROWS, 0);
    glPixelStorei(GL_UNPACK_SKIP_PIXELS, 0);
    glBindTexture(GL_TEXTURE_2D, texture);
  }
  ~ScopedTextureUpload() {
    glPixelStorei(GL_UNPACK_ALIGNMENT, alignment_);
    glPixelStorei(GL_UNPACK_ROW_LENGTH, row_length_);
    glPixelStorei(GL_UNPACK_SKIP_ROWS, skip_rows_);
    glPixelStorei(GL_UNPACK_SKIP_PIXELS, skip_pixels_);
    if (unpack_buffer_) glBindBuffer(GL_PIXEL_UNPACK_BUFFER, GLuint(unpack_buffer_));
    glBindTexture(GL_TEXTURE_2D, GLuint(texture_));
  }
  ScopedTextureUpload(const ScopedTextureUpload&) = delete;
  ScopedTextureUpload& operator=(const ScopedTextureUpload&) = delete;

 private:
  GLint texture_ = 0, alignment_ = 4, row_length_ = 0, skip_rows_ = 0, skip_pixels_ = 0, unpack_buffer_ = 0;
};

class ScopedViewport {
 public:
  ScopedViewport(GLint x, GLint y, GLsizei w, GLsizei h) {
    glGetIntegerv(GL_VIEWPORT, prev_);
    glViewport(x, y, w, h);
  }
  ~ScopedViewport() { glViewport(prev_[0], prev_[1], prev_[2], prev_[3]); }
  ScopedViewport(const ScopedViewport&) = delete;
  ScopedViewport& operator=(const ScopedViewport&) = delete;

 private:
  GLint prev_[4] = {};
};

// Scissoring on for the scope (boxes set with glScissor inside it); the previous switch and box
// come back on destruction.
class ScopedScissor {
 public:
  ScopedScissor() {
    was_ = glIsEnabled(GL_SCISSOR_TEST);
    glGetIntegerv(GL_SCISSOR_BOX, box_);
    glEnable(GL_SCISSOR_TEST);
  }
  ~ScopedScissor() {
    glScissor(box_[0], box_[1], box_[2], box_[3]);
    if (!was_) glDisable(GL_SCISSOR_TEST);
  }
  ScopedScissor(const ScopedScissor&) = delete;
  ScopedScissor& operator=(const ScopedScissor&) = delete;

 private:
  GLboolean was_ = GL_FALSE;
  GLint box_[4] = {};
};

// Rasterises with blending, depth and stencil tests, culling and scissoring off and every colour
// channel written, whatever the host left set; puts the host's settings back on destruction.
class ScopedDefaultRaster {
 public:
  ScopedDefaultRaster() {
    for (int i = 0; i < kCaps; ++i) {
      was_[i] = glIsEnabled(kCapList[i]);
      if (was_[i]) glDisable(kCapList[i]);
    }
    glGetBooleanv(GL_COLOR_WRITEMASK, mask_);
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
  }
  ~ScopedDefaultRaster() {
    for (int i = 0; i < kCaps; ++i)
      if (was_[i]) glEnable(kCapList[i]);
    glColorMask(mask_[0], mask_[1], mask_[2], mask_[3]);
  }
  ScopedDefaultRaster(const ScopedDefaultRaster&) = delete;
  ScopedDefaultRaster& operator=(const ScopedDefaultRaster&) = delete;

 private:
  static constexpr int kCaps = 5;
  static constexpr GLenum kCapList[kCaps] = {GL_BLEND, GL_DEPTH_TEST, GL_STENCIL_TEST, GL_CULL_FACE, GL_SCISSOR_TEST};
  GLboolean was_[kCaps] = {};
  GLboolean mask_[4] = {GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE};
};

}  // namespace ffglex
