/*
 * Reads the state of the current GL context and describes in words what differs from the expected
 * values. One check compares with GL's defaults, one with the host's framebuffer and viewport, and
 * one empties the queue of pending errors; an empty list means nothing to report. The context has
 * to be current on the calling thread. An error raised by one of the queries here stays pending
 * too, so it would turn up in a later gl_pending_errors().
 */
#include "gl_state_check.h"

#include "sdk/gl.h"

#include <cstdio>

namespace {

// Four digits match the way GL headers write enums, so GL_CW shows as 0x0900.
std::string hex(GLint v) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "0x%04X", unsigned(v));
  return buf;
}

GLint get_int(GLenum what) {
  // A query that GL refuses leaves v as it is, so a binding the context does not know reads as 0,
  // the same as nothing bound.
  GLint v = 0;
  glGetIntegerv(what, &v);
  return v;
}

struct Binding {
  GLenum query;
  const char* name;
};

// Object name 0 means "nothing bound". Any other name gives a line such as "buffer 3 is bound to
// GL_ARRAY_BUFFER".
void expect_zero(std::vector<std::string>& out, const Binding& b, const char* what) {
  if (GLint v = get_int(b.query)) out.push_back(std::string(what) + " " + std::to_string(v) + " is bound to " + b.name);
}

void expect_enum(std::vector<std::string>& out, GLenum query, const char* name, GLint want) {
  GLint v = get_int(query);
  if (v != want) out.push_back(std::string(name) + " is " + hex(v) + " (expected " + hex(want) + ")");
}

void expect_disabled(std::vector<std::string>& out, GLenum cap, const char* name) {
  if (glIsEnabled(cap)) out.push_back(std::string(name) + " is enabled");
}

}  // namespace

// Changes one piece of state while it reads, the active texture unit, and restores it before going
// on.
std::vector<std::string> gl_state_differences() {
  std::vector<std::string> out;
  if (GLint prog = get_int(GL_CURRENT_PROGRAM)) out.push_back("program " + std::to_string(prog) + " is in use");
  GLint active = get_int(GL_ACTIVE_TEXTURE);
  // The unit enums are consecutive, so the difference is the unit's number: GL_TEXTURE3 -
  // GL_TEXTURE0 = 3.
  if (active != GL_TEXTURE0)
    out.push_back("active texture unit is " + std::to_string(active - GL_TEXTURE0) + " (expected 0)");

  static const Binding textures[] = {
      {GL_TEXTURE_BINDING_1D, "GL_TEXTURE_1D"},
      {GL_TEXTURE_BINDING_2D, "GL_TEXTURE_2D"},
      {GL_TEXTURE_BINDING_3D, "GL_TEXTURE_3D"},
      {GL_TEXTURE_BINDING_1D_ARRAY, "GL_TEXTURE_1D_ARRAY"},
      {GL_TEXTURE_BINDING_2D_ARRAY, "GL_TEXTURE_2D_ARRAY"},
      {GL_TEXTURE_BINDING_RECTANGLE, "GL_TEXTURE_RECTANGLE"},
      {GL_TEXTURE_BINDING_CUBE_MAP, "GL_TEXTURE_CUBE_MAP"},
      {GL_TEXTURE_BINDING_CUBE_MAP_ARRAY, "GL_TEXTURE_CUBE_MAP_ARRAY"},
      {GL_TEXTURE_BINDING_BUFFER, "GL_TEXTURE_BUFFER"},
      {GL_TEXTURE_BINDING_2D_MULTISAMPLE, "GL_TEXTURE_2D_MULTISAMPLE"},
      {GL_TEXTURE_BINDING_2D_MULTISAMPLE_ARRAY, "GL_TEXTURE_2D_MULTISAMPLE_ARRAY"},
  };
  // The combined limit spans the units of all shader stages together, so a texture left on a high
  // unit is found too.
  GLint units = get_int(GL_MAX_COMBINED_TEXTURE_IMAGE_UNITS);
  for (GLint u = 0; u < units; ++u) {
    // Bindings belong to a unit, and a query answers for the active one, so each unit has to be
    // made active first.
    glActiveTexture(GL_TEXTURE0 + u);
    for (const Binding& b : textures)
      if (GLint v = get_int(b.query))
        out.push_back("texture " + std::to_string(v) + " is bound to " + b.name + " on unit " + std::to_string(u));
  }
  // Puts back the unit that was found, even when it is not 0, so that the check does not alter
  // what it reports.
  glActiveTexture(GLenum(active));

  static const Binding buffers[] = {
      {GL_ARRAY_BUFFER_BINDING, "GL_ARRAY_BUFFER"},
      {GL_ELEMENT_ARRAY_BUFFER_BINDING, "GL_ELEMENT_ARRAY_BUFFER"},
      {GL_UNIFORM_BUFFER_BINDING, "GL_UNIFORM_BUFFER"},
      {GL_DRAW_INDIRECT_BUFFER_BINDING, "GL_DRAW_INDIRECT_BUFFER"},
      {GL_PIXEL_PACK_BUFFER_BINDING, "GL_PIXEL_PACK_BUFFER"},
      {GL_PIXEL_UNPACK_BUFFER_BINDING, "GL_PIXEL_UNPACK_BUFFER"},
      {GL_TRANSFORM_FEEDBACK_BUFFER_BINDING, "GL_TRANSFORM_FEEDBACK_BUFFER"},
  };
  // The element array binding is part of the bound vertex array object, so one left bound with an
  // index buffer gives two lines: this one and the one below.
  for (const Binding& b : buffers) expect_zero(out, b, "buffer");
  // "the context" stands in for a target name, so the line reads "vertex array 2 is bound to the
  // context".
  expect_zero(out, {GL_VERTEX_ARRAY_BINDING, "the context"}, "vertex array");

  GLint polygon[2] = {GL_FILL, GL_FILL};  // core profiles report one or two values
  glGetIntegerv(GL_POLYGON_MODE, polygon);
  if (polygon[0] != GL_FILL) out.push_back("polygon mode is " + hex(polygon[0]) + " (expected GL_FILL)");
  expect_disabled(out, GL_CULL_FACE, "face culling");
  expect_enum(out, GL_FRONT_FACE, "front face", GL_CCW);

  expect_disabled(out, GL_BLEND, "blending");
  expect_enum(out, GL_BLEND_EQUATION_RGB, "blend equation (RGB)", GL_FUNC_ADD);
  expect_enum(out, GL_BLEND_EQUATION_ALPHA, "blend equation (alpha)", GL_FUNC_ADD);
  // Factors of one for the source and zero for the destination are GL's defaults: the new colour
  // replaces the old.
  expect_enum(out, GL_BLEND_SRC_RGB, "blend source factor (RGB)", GL_ONE);
  expect_enum(out, GL_BLEND_SRC_ALPHA, "blend source factor (alpha)", GL_ONE);
  expect_enum(out, GL_BLEND_DST_RGB, "blend destination factor (RGB)", GL_ZERO);
  expect_enum(out, GL_BLEND_DST_ALPHA, "blend destination factor (alpha)", GL_ZERO);

  expect_disabled(out, GL_DEPTH_TEST, "depth test");
  expect_enum(out, GL_DEPTH_FUNC, "depth function", GL_LESS);
  // Starts as true so that a refused query is not reported as a difference.
  GLboolean depth_write = GL_TRUE;
  glGetBooleanv(GL_DEPTH_WRITEMASK, &depth_write);
  if (!depth_write) out.push_back("depth writes are off");

  GLboolean mask[4] = {GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE};
  glGetBooleanv(GL_COLOR_WRITEMASK, mask);
  // Shows the channels by position: with alpha writes off the line says "RGB-".
  if (!(mask[0] && mask[1] && mask[2] && mask[3]))
    out.push_back(std::string("colour mask is ") + (mask[0] ? "R" : "-") + (mask[1] ? "G" : "-") +
                  (mask[2] ? "B" : "-") + (mask[3] ? "A" : "-") + " (expected RGBA)");
  return out;
}

// Kept apart from the defaults above because the expected values are the caller's: the framebuffer
// and viewport that the host had set.
std::vector<std::string> gl_host_target_differences(uint32_t fbo, int x, int y, int width, int height) {
  std::vector<std::string> out;
  GLint bound = get_int(GL_DRAW_FRAMEBUFFER_BINDING);
  if (GLuint(bound) != fbo)
    out.push_back("framebuffer " + std::to_string(bound) + " is bound (expected the host's " + std::to_string(fbo) +
                  ")");
  GLint vp[4] = {};
  glGetIntegerv(GL_VIEWPORT, vp);
  if (vp[0] != x || vp[1] != y || vp[2] != width || vp[3] != height)
    out.push_back("viewport is " + std::to_string(vp[0]) + "," + std::to_string(vp[1]) + " " + std::to_string(vp[2]) +
                  "x" + std::to_string(vp[3]) + " (expected " + std::to_string(x) + "," + std::to_string(y) + " " +
                  std::to_string(width) + "x" + std::to_string(height) + ")");
  return out;
}

// glGetError returns one recorded error and clears it, so the loop repeats until none is left.
// Reading therefore uses the errors up: a second call straight after does not list them again.
std::vector<std::string> gl_pending_errors() {
  std::vector<std::string> out;
  // A context without errors answers GL_NO_ERROR at once; a lost context may answer forever.
  for (int i = 0; i < 32; ++i) {
    GLenum e = glGetError();
    if (e == GL_NO_ERROR) break;
    switch (e) {
      case GL_INVALID_ENUM: out.push_back("GL_INVALID_ENUM"); break;
      case GL_INVALID_VALUE: out.push_back("GL_INVALID_VALUE"); break;
      case GL_INVALID_OPERATION: out.push_back("GL_INVALID_OPERATION"); break;
      case GL_INVALID_FRAMEBUFFER_OPERATION: out.push_back("GL_INVALID_FRAMEBUFFER_OPERATION"); break;
      case GL_OUT_OF_MEMORY: out.push_back("GL_OUT_OF_MEMORY"); break;
      case GL_STACK_UNDERFLOW: out.push_back("GL_STACK_UNDERFLOW"); break;
      case GL_STACK_OVERFLOW: out.push_back("GL_STACK_OVERFLOW"); break;
      // Codes without a case keep their number, so GL_CONTEXT_LOST appears as "GL error 0x0507".
      default: out.push_back("GL error " + hex(GLint(e))); break;
    }
  }
  return out;
}
