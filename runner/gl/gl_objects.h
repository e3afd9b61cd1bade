// Small owners of the runner's GL objects: the input texture and the host's output framebuffer.
#pragma once
#include "sdk/gl.h"

#include <cstdint>

struct GLTexture {
  GLuint name = 0;
  GLTexture() = default;
  GLTexture(const GLTexture&) = delete;
  GLTexture& operator=(const GLTexture&) = delete;
  ~GLTexture() {
    if (name) glDeleteTextures(1, &name);
  }
};

struct GLFramebuffer {
  GLuint name = 0;
  GLFramebuffer() = default;
  GLFramebuffer(const GLFramebuffer&) = delete;
  GLFramebuffer& operator=(const GLFramebuffer&) = delete;
  ~GLFramebuffer() {
    if (name) glDeleteFramebuffers(1, &name);
  }
};
