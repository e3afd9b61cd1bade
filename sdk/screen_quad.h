// The full-screen quad every pass draws: two triangles, six vertices of (u, v, x, y, z);
// attribute 0 is the position, attribute 1 the texture coordinate.
#pragma once
#include "gl.h"

namespace ffglex {

class ScreenQuad {
 public:
  ScreenQuad() = default;
  ScreenQuad(const ScreenQuad&) = delete;
  ScreenQuad& operator=(const ScreenQuad&) = delete;

  bool Initialise();
  void Draw() const;
  void Release();

 private:
  GLuint vao_ = 0, vbo_ = 0;
};

}  // namespace ffglex
