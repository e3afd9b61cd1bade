// One colour texture (RGBA8, RGBA16F or RGBA32F; linear filtering, clamp to edge) with its framebuffer.
#pragma once
#include "gl.h"

namespace fx {

struct RenderTarget {
  int width = 0, height = 0;
  GLenum format = 0;
  GLuint fbo = 0, texture = 0;

  bool Present() const { return fbo != 0; }
  // Creates the texture and framebuffer, cleared to transparent black. Fails over a live target
  // and when the framebuffer is incomplete (nothing is kept then).
  bool Create(int w, int h, GLenum internalFormat);
  void Release();
  void Clear() const;
};

// For tests: makes Create fail for the targets `fails` picks, as a driver out of memory would (null:
// every target is made normally). Process-wide; set it only while no other thread renders.
using RenderTargetFailure = bool (*)(int w, int h, GLenum internalFormat);
void SetRenderTargetFailureForTests(RenderTargetFailure fails);

// A pair of targets used as ping-pong history: `cur` is the one holding the latest result.
struct TargetPair {
  RenderTarget t[2];
  int cur = 0;

  RenderTarget& Current() { return t[cur]; }
  RenderTarget& Other() { return t[cur ^ 1]; }
  void Swap() { cur ^= 1; }
  bool Present() const { return t[0].Present() && t[1].Present(); }
  bool Create(int w, int h, GLenum internalFormat) {
    Release();
    if (t[0].Create(w, h, internalFormat) && t[1].Create(w, h, internalFormat)) return true;
    Release();
    return false;
  }
  void Release() {
    t[0].Release();
    t[1].Release();
    cur = 0;
  }
};

// Framebuffers that draw into two ping-pong pairs in one draw: attachment 0 is the first pair's
// Other() target, attachment 1 the second's. The pairs must be swapped together. Or a fixed target
// and a pair's Other() target.
struct PairedFramebuffers {
  GLuint fbo[2] = {};

  bool Present() const { return fbo[0] != 0; }
  // Fails, keeping nothing, when a framebuffer is incomplete or the pairs differ in size.
  bool Create(const TargetPair& first, const TargetPair& second);
  // Attachment 0 is `fixed` in both framebuffers, attachment 1 the pair's Other() target.
  bool Create(const RenderTarget& fixed, const TargetPair& second);
  void Release();
  // The framebuffer writing the Other() target of `pair` (either pair when there are two).
  GLuint Into(const TargetPair& pair) const { return fbo[pair.cur ^ 1]; }

 private:
  bool Attach(const RenderTarget* first[2], const TargetPair& second);
};

}  // namespace fx
