/*
 * Uploads the quad once and draws it through a vertex array that remembers the attribute layout,
 * so Initialise comes before Draw.
 */
#include "screen_quad.h"

#include "scoped_bindings.h"

namespace ffglex {

namespace {
// Both triangles wind clockwise, back-facing under GL's default front-face setting, so back-face
// culling would drop them.
const float kQuad[6][5] = {
    {0, 1, -1, 1, 0}, {1, 1, 1, 1, 0}, {0, 0, -1, -1, 0},
    {0, 0, -1, -1, 0}, {1, 1, 1, 1, 0}, {1, 0, 1, -1, 0},
};
}  // namespace

bool ScreenQuad::Initialise() {
  Release();
  glGenVertexArrays(1, &vao_);
  glGenBuffers(1, &vbo_);
  ScopedVAOBinding vao(vao_);
  ScopedBufferBinding vbo(GL_ARRAY_BUFFER, vbo_);
  glBufferData(GL_ARRAY_BUFFER, sizeof kQuad, kQuad, GL_STATIC_DRAW);
  const GLsizei stride = 5 * sizeof(float);
  glEnableVertexAttribArray(0);
  // Rows are 20 bytes; the position follows u and v, at byte 8.
  glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<const void*>(2 * sizeof(float)));
  glEnableVertexAttribArray(1);
  glVertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, stride, nullptr);
  return vao_ && vbo_;
}

void ScreenQuad::Draw() const {
  ScopedVAOBinding vao(vao_);
  glDrawArrays(GL_TRIANGLES, 0, 6);
}

void ScreenQuad::Release() {
  if (vbo_) glDeleteBuffers(1, &vbo_);
  if (vao_) glDeleteVertexArrays(1, &vao_);
  vao_ = vbo_ = 0;
}

}  // namespace ffglex
