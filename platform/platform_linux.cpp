#include "platform.h"

#include <dlfcn.h>
#include <fcntl.h>
#include <pwd.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string_view>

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
// The value of XDG_DOCUMENTS_DIR in a user-dirs.dirs text: "$HOME/..." (or "${HOME}/...") or an
// absolute path, between double quotes, shell escapes undone; the last assignment wins, as when the
// file is sourced. Empty when there is none or the value is neither form.
std::string documents_dir_entry(std::FILE* f, const std::string& home) {
  static const std::string kKey = "XDG_DOCUMENTS_DIR=\"";
  std::string found;
  char buffer[4096];
  while (std::fgets(buffer, sizeof buffer, f)) {
    std::string_view line(buffer);
    line.remove_prefix(std::min(line.find_first_not_of(" \t"), line.size()));
    if (line.substr(0, kKey.size()) != kKey) continue;
    std::string value;
    bool closed = false;
    for (size_t i = kKey.size(); i < line.size() && !closed; ++i) {
      if (line[i] == '\\' && i + 1 < line.size())
        value += line[++i];
      else if (line[i] == '"')
        closed = true;
      else
        value += line[i];
    }
    if (closed) found = value;
  }
  for (const char* prefix : {"${HOME}", "$HOME"}) {
    std::string_view p(prefix);
    if (found.compare(0, p.size(), p) == 0 && (found.size() == p.size() || found[p.size()] == '/'))
      return home.empty() ? std::string() : home + found.substr(p.size());
  }
  return !found.empty() && found[0] == '/' ? found : std::string();
}

// The user's documents folder: XDG_DOCUMENTS_DIR from user-dirs.dirs, else ~/Documents; no trailing
// separator.
std::string documents_folder(const std::string& home) {
  std::string docs;
  std::string config;
  if (auto x = env("XDG_CONFIG_HOME"); x && !x->empty())
    config = *x;
  else if (!home.empty())
    config = home + "/.config";
  if (!config.empty())
    if (std::FILE* f = std::fopen((config + "/user-dirs.dirs").c_str(), "rb")) {
      docs = documents_dir_entry(f, home);
      std::fclose(f);
    }
  if (docs.empty() && !home.empty()) docs = home + "/Documents";
  while (docs.size() > 1 && docs.back() == '/') docs.pop_back();
  return docs;
}
}  // namespace

std::vector<std::string> find_candidate_user_folders() {
  std::vector<std::string> folders;
  std::string home = home_folder();
  while (home.size() > 1 && home.back() == '/') home.pop_back();
  if (std::string docs = documents_folder(home); !docs.empty()) folders.push_back(docs + "/OrvelFX/");
  if (!home.empty()) folders.push_back(home + "/OrvelFX/");
  return folders;
}

std::optional<FileStatus> file_status(const std::string& path) {
  struct stat st;
  if (path.empty() || stat(path.c_str(), &st) != 0) return std::nullopt;
  return FileStatus{static_cast<int64_t>(st.st_mtime), static_cast<int64_t>(st.st_size)};
}

std::FILE* open_for_reading(const std::string& path) {
  if (path.empty()) return nullptr;
  // Non-blocking, so that a named pipe given as a path cannot stall the caller; only regular files
  // are handed out (the flag does not affect them).
  const int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return nullptr;
  struct stat st;
  if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    close(fd);
    return nullptr;
  }
  std::FILE* file = fdopen(fd, "rb");
  if (!file) close(fd);
  return file;
}

std::vector<FolderEntry> folder_entries(const std::string& folder) {
  std::vector<FolderEntry> entries;
  std::error_code ec;
  std::filesystem::directory_iterator it(folder, ec), end;
  for (; !ec && it != end; it.increment(ec)) {
    std::error_code ec2;
    entries.push_back({it->path().string(), it->path().filename().string(), it->is_directory(ec2)});
  }
  return entries;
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
