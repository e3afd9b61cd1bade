// Process-wide cache of linked GL programs, keyed by the current GL context and the exact stage
// texts, with reference counts: any number of instances on one context share one program.
#pragma once
#include <cstddef>
#include <string_view>

#include "gl.h"

namespace ffglex {

// Returns a linked program (reference count + 1), or 0 when a stage is empty or fails to compile or
// link; the failure is reported on the debugger output and standard output.
GLuint AcquireProgram(std::string_view vertexText, std::string_view fragmentText);

// Drops one reference; the last one deletes the program. Call with the program's context current.
void ReleaseProgram(GLuint program);

// Number of live cache entries (all contexts).
std::size_t CachedProgramCount();

// For tests: makes AcquireProgram fail for the stage texts `fails` picks, as a driver that cannot
// build them would (null: every program is built normally). Process-wide; set it only while no
// other thread renders.
using ProgramFailure = bool (*)(std::string_view vertexText, std::string_view fragmentText);
void SetProgramFailureForTests(ProgramFailure fails);

// For tests: called with the stage texts of every program asked for (built or found in the cache).
// Process-wide; set it only while no other thread renders.
using ProgramObserver = void (*)(std::string_view vertexText, std::string_view fragmentText);
void SetProgramObserverForTests(ProgramObserver observe);

}  // namespace ffglex
