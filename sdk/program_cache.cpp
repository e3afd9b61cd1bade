#include "program_cache.h"

#include <cstdio>
#include <cstring>
#include <functional>
#include <list>
#include <mutex>
#include <set>
#include <string>

#include "host_log.h"
#include "platform/platform.h"

namespace ffglex {

namespace {

ProgramFailure gFailure = nullptr;
ProgramObserver gObserver = nullptr;

struct Entry {
  void* context;
  std::string vertex, fragment;
  GLuint program;
  int refs;
};

std::mutex& CacheMutex() {
  static std::mutex m;
  return m;
}
std::list<Entry>& Cache() {
  static std::list<Entry> entries;
  return entries;
}

void Report(const std::string& message) {
  platform::debug_output(message.c_str());
  platform::debug_output("\n");
  std::printf("%s\n", message.c_str());
  std::fflush(stdout);
}

// The first lines of a driver's info log, joined on one line.
std::string FirstLines(const char* log, int lines) {
  std::string out;
  for (const char* p = log; *p && lines > 0;) {
    const char* end = std::strchr(p, '\n');
    const size_t n = end ? size_t(end - p) : std::strlen(p);
    if (n > 0) {
      out += (out.empty() ? "" : " | ") + std::string(p, n);
      --lines;
    }
    if (!end) break;
    p = end + 1;
  }
  return out;
}

// The host's log hears of a program that cannot be built once per process, whichever instance
// asks for it again, with the first lines of what the driver said.
void TellHostOnce(std::string_view vertexText, std::string_view fragmentText, const char* what, const char* log) {
  static std::mutex mutex;
  static std::set<std::pair<size_t, size_t>> told;
  const std::pair<size_t, size_t> key{std::hash<std::string_view>{}(vertexText), std::hash<std::string_view>{}(fragmentText)};
  {
    std::lock_guard lock(mutex);
    if (!told.insert(key).second) return;
  }
  ffglqs::LogToHost(std::string("Glintmask: a GL program cannot be built, its ") + what + " failed: " + FirstLines(log, 2));
}

GLuint CompileStage(GLenum kind, std::string_view text, std::string& failure) {
  GLuint shader = glCreateShader(kind);
  const char* src = text.data();
  GLint len = static_cast<GLint>(text.size());
  glShaderSource(shader, 1, &src, &len);
  glCompileShader(shader);
  GLint ok = GL_FALSE;
  glGetShaderiv(shader, GL_COMPILE_STATUS, &ok);
  if (ok) return shader;
  char log[1024] = {};
  glGetShaderInfoLog(shader, sizeof log, nullptr, log);
  Report(std::string(kind == GL_VERTEX_SHADER ? "Vertex Shader error: " : "Fragment Shader error: ") + log);
  failure = log;
  glDeleteShader(shader);
  return 0;
}

GLuint Build(std::string_view vertexText, std::string_view fragmentText) {
  std::string failure;
  GLuint vs = CompileStage(GL_VERTEX_SHADER, vertexText, failure);
  if (!vs) {
    TellHostOnce(vertexText, fragmentText, "vertex stage", failure.c_str());
    return 0;
  }
  GLuint fs = CompileStage(GL_FRAGMENT_SHADER, fragmentText, failure);
  if (!fs) {
    glDeleteShader(vs);
    TellHostOnce(vertexText, fragmentText, "fragment stage", failure.c_str());
    return 0;
  }
  GLuint program = glCreateProgram();
  glAttachShader(program, vs);
  glAttachShader(program, fs);
  glLinkProgram(program);
  glDetachShader(program, vs);
  glDetachShader(program, fs);
  glDeleteShader(vs);
  glDeleteShader(fs);
  GLint ok = GL_FALSE;
  glGetProgramiv(program, GL_LINK_STATUS, &ok);
  if (ok) return program;
  char log[1024] = {};
  glGetProgramInfoLog(program, sizeof log, nullptr, log);
  Report(std::string("Fragment Shader error: ") + log);
  TellHostOnce(vertexText, fragmentText, "link", log);
  glDeleteProgram(program);
  return 0;
}

GLuint FindLocked(void* context, std::string_view vertexText, std::string_view fragmentText) {
  for (auto& e : Cache())
    if (e.context == context && e.vertex == vertexText && e.fragment == fragmentText && glIsProgram(e.program)) {
      ++e.refs;
      return e.program;
    }
  return 0;
}

}  // namespace

void SetProgramFailureForTests(ProgramFailure fails) { gFailure = fails; }
void SetProgramObserverForTests(ProgramObserver observe) { gObserver = observe; }

GLuint AcquireProgram(std::string_view vertexText, std::string_view fragmentText) {
  if (vertexText.empty() || fragmentText.empty()) return 0;
  if (gObserver) gObserver(vertexText, fragmentText);
  if (gFailure && gFailure(vertexText, fragmentText)) return 0;
  void* context = platform::current_gl_context();
  {
    std::lock_guard lock(CacheMutex());
    if (GLuint p = FindLocked(context, vertexText, fragmentText)) return p;
  }
  // Compiled without the lock held; a context is current on one thread only, so nobody else can
  // add the same entry meanwhile.
  GLuint program = Build(vertexText, fragmentText);
  if (!program) return 0;
  std::lock_guard lock(CacheMutex());
  Cache().push_back({context, std::string(vertexText), std::string(fragmentText), program, 1});
  return program;
}

void ReleaseProgram(GLuint program) {
  if (!program) return;
  void* context = platform::current_gl_context();
  bool remove = false;
  {
    std::lock_guard lock(CacheMutex());
    auto& cache = Cache();
    for (auto it = cache.begin(); it != cache.end(); ++it)
      if (it->program == program && it->context == context) {
        if (--it->refs <= 0) { cache.erase(it); remove = true; }
        break;
      }
  }
  if (remove) glDeleteProgram(program);
}

std::size_t CachedProgramCount() {
  std::lock_guard lock(CacheMutex());
  return Cache().size();
}

}  // namespace ffglex
