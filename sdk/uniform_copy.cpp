/*
 * Walks the active uniforms of the target program, looks each one up by name in both programs and
 * moves its value through a four-component client buffer. The type picks the float or integer
 * path, and types in neither table, such as matrices, are left alone. Values are written with
 * glProgramUniform calls, so the current program binding does not change.
 */
#include "uniform_copy.h"

#include <string>

namespace ffglex {

namespace {

// Components of a float vector type, 0 for other types.
int FloatComponents(GLenum type) {
  switch (type) {
    case GL_FLOAT: return 1;
    case GL_FLOAT_VEC2: return 2;
    case GL_FLOAT_VEC3: return 3;
    case GL_FLOAT_VEC4: return 4;
    default: return 0;
  }
}

// Components of an integer, boolean or sampler type, 0 for other types.
int IntComponents(GLenum type) {
  switch (type) {
    // A sampler's value is its texture unit number, so it is read and written as one integer.
    case GL_INT: case GL_BOOL: case GL_SAMPLER_2D: return 1;
    case GL_INT_VEC2: case GL_BOOL_VEC2: return 2;
    case GL_INT_VEC3: case GL_BOOL_VEC3: return 3;
    case GL_INT_VEC4: case GL_BOOL_VEC4: return 4;
    default: return 0;
  }
}

void CopyFloats(GLuint from, GLint fromAt, GLuint to, GLint toAt, int n) {
  GLfloat v[4] = {};
  glGetUniformfv(from, fromAt, v);
  switch (n) {
    case 1: glProgramUniform1fv(to, toAt, 1, v); break;
    case 2: glProgramUniform2fv(to, toAt, 1, v); break;
    case 3: glProgramUniform3fv(to, toAt, 1, v); break;
    default: glProgramUniform4fv(to, toAt, 1, v); break;
  }
}

void CopyInts(GLuint from, GLint fromAt, GLuint to, GLint toAt, int n) {
  GLint v[4] = {};
  glGetUniformiv(from, fromAt, v);
  switch (n) {
    case 1: glProgramUniform1iv(to, toAt, 1, v); break;
    case 2: glProgramUniform2iv(to, toAt, 1, v); break;
    case 3: glProgramUniform3iv(to, toAt, 1, v); break;
    default: glProgramUniform4iv(to, toAt, 1, v); break;
  }
}

}  // namespace

void CopyUniforms(GLuint from, GLuint to) {
  if (!from || !to || from == to) return;
  GLint count = 0, longest = 0;
  glGetProgramiv(to, GL_ACTIVE_UNIFORMS, &count);
  glGetProgramiv(to, GL_ACTIVE_UNIFORM_MAX_LENGTH, &longest);
  // The reported length includes the terminating null; the minimum of 1 keeps the buffer usable
  // with no uniforms.
  std::string name(size_t(longest > 0 ? longest : 1), '\0');
  for (GLint u = 0; u < count; ++u) {
    GLsizei length = 0;
    GLint size = 0;
    GLenum type = 0;
    glGetActiveUniform(to, GLuint(u), GLsizei(name.size()), &length, &size, &type, name.data());
    std::string base(name.data(), size_t(length));
    const int floats = FloatComponents(type), ints = IntComponents(type);
    if (floats == 0 && ints == 0) continue;
    // an array reports its first element ("x[0]"): every element is looked up by its own name
    const bool array = base.size() > 3 && base.compare(base.size() - 3, 3, "[0]") == 0;
    if (array) base.resize(base.size() - 3);
    // For a float x[3] the base is x and size is 3, giving x[0], x[1] and x[2]; a plain uniform
    // has size 1 and runs once under its own name.
    for (GLint i = 0; i < size; ++i) {
      const std::string element = array ? base + "[" + std::to_string(i) + "]" : base;
      const GLint fromAt = glGetUniformLocation(from, element.c_str());
      const GLint toAt = glGetUniformLocation(to, element.c_str());
      // A location of -1 means that program lacks the element or keeps it in a uniform block.
      if (fromAt < 0 || toAt < 0) continue;
      if (floats) CopyFloats(from, fromAt, to, toAt, floats);
      else CopyInts(from, fromAt, to, toAt, ints);
    }
  }
}

}  // namespace ffglex
