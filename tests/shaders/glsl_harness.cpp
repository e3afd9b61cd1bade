/*
 * Compiles shader text into programs, feeds them uniforms and textures, and draws them off screen
 * so that tests can compare float pixels. EnsureContext has to succeed before anything here that
 * touches GL. A test then goes from Build through the uniform setters and texture binds to Render,
 * which returns the pixels in plain memory. All of this works on one current context, so the
 * helpers put the active texture unit back to 0 when they finish.
 */
#include "glsl_harness.h"

#include "fx/shader_assembly.h"
#include "headless_gl.h"
#include "shaders_embedded.h"

namespace glsl_test {
namespace {

const char* kVertex =
    "#version 410 core\n"
    "uniform vec2 maxUV;\n"
    "layout( location = 0 ) in vec4 vPosition;\n"
    "layout( location = 1 ) in vec2 vUV;\n"
    "out vec2 i_uv;\n"
    "void main() { gl_Position = vPosition; i_uv = vUV * maxUV; }\n";

// u, v, x, y, z per vertex: two triangles over the whole target.
const float kQuad[] = {0, 1, -1, 1, 0, 1, 1, 1, 1, 0, 0, 0, -1, -1, 0,
                       0, 0, -1, -1, 0, 1, 1, 1, 1, 0, 1, 0, 1, -1, 0};

constexpr int kScratchUnit = 31;

// Returns 0 on failure, with the shader already deleted, so the caller has nothing to release. The
// log may be null and is cut to 4095 characters.
GLuint CompileStage(GLenum kind, const std::string& text, std::string* log) {
  GLuint s = glCreateShader(kind);
  const char* src = text.c_str();
  glShaderSource(s, 1, &src, nullptr);
  glCompileShader(s);
  GLint ok = 0;
  glGetShaderiv(s, GL_COMPILE_STATUS, &ok);
  if (ok) return s;
  char buf[4096] = {};
  glGetShaderInfoLog(s, sizeof buf, nullptr, buf);
  if (log) *log = buf;
  glDeleteShader(s);
  return 0;
}

// glUniform calls write to the current program, so it is made current here, before the setter's
// own call runs. An unknown name gives -1, which those calls ignore.
GLint Loc(GLuint program, const char* name) {
  glUseProgram(program);
  return glGetUniformLocation(program, name);
}

}  // namespace

std::string StandardHeader(const std::vector<std::string>& declarations) {
  std::string h =
      "#version 410 core\nout vec4 fragColor;\nuniform vec2 resolution;\nuniform float time;\n"
      "uniform float deltaTime;\nuniform int frame;\nuniform float bpm;\nuniform float phase;\n"
      "in vec2 i_uv;\nuniform sampler2D inputTexture;\n";
  for (const auto& d : declarations) h += d + "\n";
  return h;
}

std::vector<std::string> FloatUniforms(std::initializer_list<const char*> names) {
  std::vector<std::string> out;
  for (const char* n : names) out.push_back(std::string("uniform float ") + n + ";");
  return out;
}

std::string LibraryProgramText(const std::string& header, std::string_view body) {
  // The guarded math stays outside the redirection, so built-in calls inside it remain as written.
  return header + std::string(shaders::file("guarded_math.glsl")) +
         fx::RedirectBuiltins(std::string(shaders::file("common.glsl")) + std::string(body));
}

void Program::set(const char* name, float v) const { glUniform1f(Loc(id_, name), v); }
void Program::set(const char* name, int v) const { glUniform1i(Loc(id_, name), v); }
void Program::set(const char* name, float x, float y) const { glUniform2f(Loc(id_, name), x, y); }
void Program::set(const char* name, float x, float y, float z, float w) const {
  glUniform4f(Loc(id_, name), x, y, z, w);
}
void Program::set4v(const char* name, const std::vector<float>& values) const {
  // The count is in vec4s, not floats: 8 values fill 2 array elements, and a leftover of fewer
  // than 4 is dropped.
  glUniform4fv(Loc(id_, name), GLsizei(values.size() / 4), values.data());
}

void Program::set2v(const char* name, const std::vector<float>& values) const {
  glUniform2fv(Loc(id_, name), GLsizei(values.size() / 2), values.data());
}

Texture::Texture(int w, int h, const std::vector<float>& rgba) {
  glActiveTexture(GL_TEXTURE0 + kScratchUnit);
  glGenTextures(1, &id_);
  glBindTexture(GL_TEXTURE_2D, id_);
  // GL reads w * h * 4 floats from the pointer without knowing the vector's size, so the caller
  // must supply that many.
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA32F, w, h, 0, GL_RGBA, GL_FLOAT, rgba.data());
  // The default minifying filter needs mipmaps, and only level 0 is uploaded; without this line
  // the texture would be incomplete.
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
  glBindTexture(GL_TEXTURE_2D, 0);
  glActiveTexture(GL_TEXTURE0);
}

// The texture must outlive the draw, since deleting it also removes it from the unit.
void Texture::bind(int unit) const {
  glActiveTexture(GL_TEXTURE0 + unit);
  glBindTexture(GL_TEXTURE_2D, id_);
  glActiveTexture(GL_TEXTURE0);
}

bool EnsureContext(std::string* error) {
  static HeadlessGL gl;
  // Runs on the first call only; later calls repeat the same answer, including a failure. An empty
  // string means success.
  static std::string failure = [] {
    if (!gl.create(4, 1)) return gl.error();
    if (!load_gl_entry_points()) return std::string("GL entry points missing");
    return std::string();
  }();
  if (error) *error = failure;
  return failure.empty();
}

Program Build(const std::string& fragment, std::string* log) {
  GLuint vs = CompileStage(GL_VERTEX_SHADER, kVertex, log);
  if (!vs) return Program();
  GLuint fs = CompileStage(GL_FRAGMENT_SHADER, fragment, log);
  if (!fs) { glDeleteShader(vs); return Program(); }
  GLuint p = glCreateProgram();
  glAttachShader(p, vs);
  glAttachShader(p, fs);
  glLinkProgram(p);
  // Attached shaders are only marked for deletion here and go away with the program.
  glDeleteShader(vs);
  glDeleteShader(fs);
  GLint ok = 0;
  glGetProgramiv(p, GL_LINK_STATUS, &ok);
  if (!ok) {
    char buf[4096] = {};
    glGetProgramInfoLog(p, sizeof buf, nullptr, buf);
    if (log) *log = buf;
    glDeleteProgram(p);
    return Program();
  }
  Program prog(p);
  // Uniforms start at zero after linking, which would collapse every i_uv to (0, 0).
  prog.set("maxUV", 1.0f, 1.0f);
  return prog;
}

Pixels Render(const Program& program, int w, int h, float resolutionW, float resolutionH) {
  Pixels out;
  out.w = w;
  out.h = h;
  // Sized up front for glReadPixels; if the framebuffer is incomplete, the caller gets these zeros
  // back.
  out.rgba.assign(size_t(w) * h * 4, 0.0f);
  GLuint tex = 0, fbo = 0, vao = 0, vbo = 0;
  // the target is made on a unit the tests leave free, so that their bindings stay as they are
  glActiveTexture(GL_TEXTURE0 + kScratchUnit);
  glGenTextures(1, &tex);
  glBindTexture(GL_TEXTURE_2D, tex);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA32F, w, h, 0, GL_RGBA, GL_FLOAT, nullptr);
  glBindTexture(GL_TEXTURE_2D, 0);
  glActiveTexture(GL_TEXTURE0);
  glGenFramebuffers(1, &fbo);
  glBindFramebuffer(GL_FRAMEBUFFER, fbo);
  glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, tex, 0);
  glGenVertexArrays(1, &vao);
  glBindVertexArray(vao);
  glGenBuffers(1, &vbo);
  glBindBuffer(GL_ARRAY_BUFFER, vbo);
  glBufferData(GL_ARRAY_BUFFER, sizeof kQuad, kQuad, GL_STATIC_DRAW);
  glEnableVertexAttribArray(0);
  // Each vertex is 5 floats with u, v first, so the position starts 2 floats in. The missing
  // fourth component is filled with 1.
  glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, 5 * sizeof(float), reinterpret_cast<void*>(2 * sizeof(float)));
  glEnableVertexAttribArray(1);
  glVertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, 5 * sizeof(float), nullptr);
  if (glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE) {
    glViewport(0, 0, w, h);
    glClearColor(0, 0, 0, 0);
    glClear(GL_COLOR_BUFFER_BIT);
    glUseProgram(program.id());
    // Each side falls back on its own to the target size: a 1 x 1 target given 1280 and 720 draws
    // one pixel while the shader sees a 1280 x 720 picture.
    glUniform2f(glGetUniformLocation(program.id(), "resolution"), resolutionW > 0 ? resolutionW : float(w),
                resolutionH > 0 ? resolutionH : float(h));
    glDrawArrays(GL_TRIANGLES, 0, 6);
    glReadPixels(0, 0, w, h, GL_RGBA, GL_FLOAT, out.rgba.data());
  }
  // Unbinds everything before deleting it. Uniform values stay in the program, so a test can
  // change one and render again.
  glUseProgram(0);
  glBindVertexArray(0);
  glBindBuffer(GL_ARRAY_BUFFER, 0);
  glBindFramebuffer(GL_FRAMEBUFFER, 0);
  glDeleteBuffers(1, &vbo);
  glDeleteVertexArrays(1, &vao);
  glDeleteFramebuffers(1, &fbo);
  glDeleteTextures(1, &tex);
  return out;
}

}  // namespace glsl_test
