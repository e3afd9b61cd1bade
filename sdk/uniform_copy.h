// Gives one program the uniform values another holds, for programs built from variants of one
// source that draw different tiles of the same pass.
#pragma once
#include "gl.h"

namespace ffglex {

// Sets every active uniform of `to` (numbers, vectors, samplers and their arrays) to the value the
// uniform of the same name and type has in `from`; uniforms `from` lacks keep their values.
void CopyUniforms(GLuint from, GLuint to);

}  // namespace ffglex
