/*
 * Holds one cache reference per compiled program and gives it back before taking another or on
 * Release.
 */
#include "shader_program.h"

#include "program_cache.h"

namespace ffglex {

bool ShaderProgram::Compile(std::string_view vertexText, std::string_view fragmentText) {
  Release();
  program_ = AcquireProgram(vertexText, fragmentText);
  return program_ != 0;
}

void ShaderProgram::Release() {
  ReleaseProgram(program_);
  program_ = 0;
  locations_.clear();
}

GLint ShaderProgram::Location(const char* name) {
  if (!program_) return -1;
  auto it = locations_.find(name);
  if (it != locations_.end()) return it->second;
  GLint loc = glGetUniformLocation(program_, name);
  // A missing name is stored too, as -1, which glUniform calls ignore.
  locations_.emplace(name, loc);
  return loc;
}

}  // namespace ffglex
