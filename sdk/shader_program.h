// A GL program taken from the process-wide cache, with its uniform locations remembered by name.
// Setters take the uniform's name; a name the program does not declare is ignored.
#pragma once
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>

#include "gl.h"

namespace ffglex {

class ShaderProgram {
 public:
  ShaderProgram() = default;
  ShaderProgram(const ShaderProgram&) = delete;
  ShaderProgram& operator=(const ShaderProgram&) = delete;
  ~ShaderProgram() = default;  // GL objects must be released with Release() while the context is current

  bool Compile(std::string_view vertexText, std::string_view fragmentText);
  void Release();
  bool IsReady() const { return program_ != 0; }
  GLuint GetGLID() const { return program_; }
  void Use() const { glUseProgram(program_); }
  // Exchanges the programs (and remembered locations) of two objects.
  void Swap(ShaderProgram& other) noexcept {
    std::swap(program_, other.program_);
    locations_.swap(other.locations_);
  }

  GLint Location(const char* name);
  void Set(const char* name, float x) { glUniform1f(Location(name), x); }
  void Set(const char* name, float x, float y) { glUniform2f(Location(name), x, y); }
  void Set(const char* name, float x, float y, float z, float w) { glUniform4f(Location(name), x, y, z, w); }
  void SetInt(const char* name, int x) { glUniform1i(Location(name), x); }
  void SetBool(const char* name, bool x) { glUniform1i(Location(name), x ? 1 : 0); }

 private:
  GLuint program_ = 0;
  std::unordered_map<std::string, GLint> locations_;
};

}  // namespace ffglex
