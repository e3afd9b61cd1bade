/*
 * Makes and frees GL textures with framebuffers, singly or two to a framebuffer so that one draw
 * writes two images. A RenderTarget owns its texture and framebuffer; PairedFramebuffers owns just
 * its two framebuffers and borrows the targets' textures, so it must be made again when a target
 * is recreated. Neither type has a destructor: Release must be called by hand, with the GL context
 * of the objects current.
 */
#include "render_target.h"

#include "scoped_bindings.h"

namespace fx {

namespace {
RenderTargetFailure gFailure = nullptr;
}  // namespace

void SetRenderTargetFailureForTests(RenderTargetFailure fails) { gFailure = fails; }

bool RenderTarget::Create(int w, int h, GLenum internalFormat) {
  if (Present() || w < 1 || h < 1) return false;
  if (gFailure && gFailure(w, h, internalFormat)) return false;
  // The caller's texture binding is saved here and put back once the new texture is set up.
  GLint prevTex = 0;
  glGetIntegerv(GL_TEXTURE_BINDING_2D, &prevTex);
  glGenTextures(1, &texture);
  glBindTexture(GL_TEXTURE_2D, texture);
  GLenum type = internalFormat == GL_RGBA8 ? GL_UNSIGNED_BYTE : GL_FLOAT;
  glTexImage2D(GL_TEXTURE_2D, 0, static_cast<GLint>(internalFormat), w, h, 0, GL_RGBA, type, nullptr);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
  glBindTexture(GL_TEXTURE_2D, static_cast<GLuint>(prevTex));

  glGenFramebuffers(1, &fbo);
  bool complete;
  {
    ffglex::ScopedFBOBinding bind(fbo);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, texture, 0);
    complete = glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
    if (complete) {
      glClearColor(0, 0, 0, 0);
      glClear(GL_COLOR_BUFFER_BIT);
    }
  }
  if (!complete) {
    // The size and format are not set yet, so a failed target is left as empty as before the call.
    Release();
    return false;
  }
  width = w, height = h, format = internalFormat;
  return true;
}

void RenderTarget::Release() {
  if (fbo) glDeleteFramebuffers(1, &fbo);
  if (texture) glDeleteTextures(1, &texture);
  fbo = texture = 0;
  width = height = 0;
  format = 0;
}

void RenderTarget::Clear() const {
  if (!fbo) return;
  ffglex::ScopedFBOBinding bind(fbo);
  glClearColor(0, 0, 0, 0);
  glClear(GL_COLOR_BUFFER_BIT);
}

bool PairedFramebuffers::Create(const TargetPair& first, const TargetPair& second) {
  Release();
  // Into() picks one framebuffer for both pairs from a single `cur`, so the two must agree. With
  // cur 0 in both, Into() gives fbo[1], which writes t[1] of each pair.
  if (!first.Present() || first.cur != second.cur) return false;
  const RenderTarget* firsts[2] = {&first.t[0], &first.t[1]};
  return Attach(firsts, second);
}

bool PairedFramebuffers::Create(const RenderTarget& fixed, const TargetPair& second) {
  Release();
  if (!fixed.Present()) return false;
  const RenderTarget* firsts[2] = {&fixed, &fixed};
  return Attach(firsts, second);
}

bool PairedFramebuffers::Attach(const RenderTarget* first[2], const TargetPair& second) {
  // Checked by hand because desktop GL 3 and later accepts attachments of different sizes and
  // draws just their common area.
  if (!second.Present() || first[0]->width != second.t[0].width || first[0]->height != second.t[0].height)
    return false;
  glGenFramebuffers(2, fbo);
  bool complete = true;
  for (int i = 0; i < 2; ++i) {
    ffglex::ScopedFBOBinding bind(fbo[i]);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, first[i]->texture, 0);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT1, GL_TEXTURE_2D, second.t[i].texture, 0);
    const GLenum buffers[2] = {GL_COLOR_ATTACHMENT0, GL_COLOR_ATTACHMENT1};
    // Draw buffers are state of the framebuffer object, so setting them once here lasts; by
    // default a new framebuffer draws to attachment 0 alone.
    glDrawBuffers(2, buffers);
    complete = complete && glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
  }
  if (!complete) Release();
  return complete;
}

void PairedFramebuffers::Release() {
  if (fbo[0] || fbo[1]) glDeleteFramebuffers(2, fbo);
  fbo[0] = fbo[1] = 0;
}

}  // namespace fx
