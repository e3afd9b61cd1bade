#include "platform.h"

#include <dlfcn.h>
#include <pwd.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace platform {

std::optional<std::string> env(const char* name) {
  const char* v = std::getenv(name);
  if (!v) return std::nullopt;
  return std::string(v);
}

int64_t monotonic_ns() {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

bool local_time_now(std::tm& out) {
  std::time_t now = std::time(nullptr);
  if (localtime_r(&now, &out)) return true;
  std::memset(&out, 0, sizeof out);
  return false;
}

void debug_output(const char* text) {
  std::fputs(text, stderr);
  std::fflush(stderr);
}

namespace {
using GetContextFn = void* (*)();
// The host decides which window-system library it uses; we only look at libraries it already loaded.
GetContextFn find_loaded(const char* lib, const char* sym) {
  void* h = dlopen(lib, RTLD_LAZY | RTLD_NOLOAD);
  if (!h) return nullptr;
  auto fn = reinterpret_cast<GetContextFn>(dlsym(h, sym));
  dlclose(h);  // drops only the reference taken by RTLD_NOLOAD
  return fn;
}
}  // namespace

void* current_gl_context() {
  static const GetContextFn egl = find_loaded("libEGL.so.1", "eglGetCurrentContext");
  static const GetContextFn glx = [] {
    GetContextFn f = find_loaded("libGLX.so.0", "glXGetCurrentContext");
    return f ? f : find_loaded("libGL.so.1", "glXGetCurrentContext");
  }();
  if (egl)
    if (void* c = egl()) return c;
  if (glx)
    if (void* c = glx()) return c;
  return nullptr;
}

void lower_thread_priority() {
  // Linux threads carry their own nice value; +1 is one step below normal.
  pid_t tid = static_cast<pid_t>(syscall(SYS_gettid));
  int cur = getpriority(PRIO_PROCESS, static_cast<id_t>(tid));
  setpriority(PRIO_PROCESS, static_cast<id_t>(tid), cur + 1);
}

std::string home_folder() {
  if (auto h = env("HOME"); h && !h->empty()) return *h;
  if (const passwd* pw = getpwuid(getuid()); pw && pw->pw_dir) return pw->pw_dir;
  return {};
}

namespace {
// XDG_DOCUMENTS_DIR from user-dirs.dirs ("$HOME/..." or an absolute path), else ~/Documents.
std::string documents_folder(const std::string& home) {
  std::string config;
  if (auto x = env("XDG_CONFIG_HOME"); x && !x->empty())
    config = *x;
  else if (!home.empty())
    config = home + "/.config";
  if (!config.empty()) {
    if (FILE* f = std::fopen((config + "/user-dirs.dirs").c_str(), "rb")) {
      char line[4096];
      std::string found;
      while (std::fgets(line, sizeof line, f)) {
        std::string l(line);
        const std::string key = "XDG_DOCUMENTS_DIR=\"";
        if (l.rfind(key, 0) != 0) continue;
        size_t end = l.find('"', key.size());
        if (end == std::string::npos) continue;
        found = l.substr(key.size(), end - key.size());
      }
      std::fclose(f);
      if (found.rfind("$HOME", 0) == 0 && !home.empty()) return home + found.substr(5);
      if (!found.empty() && found[0] == '/') return found;
    }
  }
  return home.empty() ? std::string() : home + "/Documents";
}
}  // namespace

const std::vector<std::string>& candidate_user_folders() {
  static std::vector<std::string> folders;
  if (folders.empty()) {
    std::string home = home_folder();
    if (std::string docs = documents_folder(home); !docs.empty()) folders.push_back(docs + "/OrvelFX/");
    if (!home.empty()) folders.push_back(home + "/OrvelFX/");
  }
  return folders;
}

std::vector<std::string> system_font_folders() { return {"/usr/share/fonts", "/usr/local/share/fonts"}; }

std::vector<std::string> user_font_folders() {
  std::vector<std::string> out;
  std::string home = home_folder();
  if (auto x = env("XDG_DATA_HOME"); x && !x->empty())
    out.push_back(*x + "/fonts");
  else if (!home.empty())
    out.push_back(home + "/.local/share/fonts");
  if (!home.empty()) out.push_back(home + "/.fonts");
  return out;
}

}  // namespace platform
