/*
 * Answers the host's questions about files, environment and signals with plain POSIX calls,
 * passing paths through as the bytes they are. The file checks follow symbolic links, since they
 * rest on stat, and a failed stat counts as "no such file". remove_file builds on file_size to
 * limit itself to regular files.
 */
#include "host_system.h"

#include <sys/stat.h>
#include <unistd.h>

#include <csignal>
#include <filesystem>
#include <cstdlib>

std::vector<std::string> utf8_arguments(int argc, char** argv) { return {argv, argv + argc}; }

std::FILE* open_utf8(const std::string& path, const char* mode) { return std::fopen(path.c_str(), mode); }

bool path_exists(const std::string& path) {
  struct stat st;
  return stat(path.c_str(), &st) == 0;
}

bool is_folder(const std::string& path) {
  struct stat st;
  return stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// Making an entry in a folder takes search permission as well as write permission, hence both
// bits.
bool folder_writable(const std::string& path) { return access(path.c_str(), W_OK | X_OK) == 0; }

bool same_file(const std::string& a, const std::string& b) {
  struct stat sa, sb;
  // Device and inode together identify a file, so hard links and symbolic links to it match
  // whatever their names.
  if (stat(a.c_str(), &sa) == 0 && stat(b.c_str(), &sb) == 0 && sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino)
    return true;
  std::error_code ec;
  return std::filesystem::weakly_canonical(a, ec) == std::filesystem::weakly_canonical(b, ec);
}

long long file_size(const std::string& path) {
  struct stat st;
  return stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) ? (long long)st.st_size : -1;
}

// unlink acts on the name itself: for a symbolic link to a regular file, the link goes and its
// target stays.
bool remove_file(const std::string& path) { return file_size(path) >= 0 && unlink(path.c_str()) == 0; }

bool is_special_file(const std::string& path) {
  struct stat st;
  return stat(path.c_str(), &st) == 0 && !S_ISREG(st.st_mode) && !S_ISDIR(st.st_mode);
}

std::string parent_folder(const std::string& path) {
  const std::filesystem::path p(path);
  return p.has_parent_path() ? p.parent_path().string() : std::string(".");
}

void set_environment(const char* name, const char* value) {
  if (value)
    setenv(name, value, 1);
  else
    unsetenv(name);
}

void catch_stop_signals(void (*handler)(int)) {
  // System calls are interrupted rather than restarted, so a wait for a child ends too.
  struct sigaction action = {};
  action.sa_handler = handler;
  action.sa_flags = SA_RESETHAND;
  sigemptyset(&action.sa_mask);
  sigaction(SIGINT, &action, nullptr);
  sigaction(SIGTERM, &action, nullptr);
  std::signal(SIGPIPE, SIG_IGN);
}

void keep_stop_signals_off_this_thread() {
  sigset_t stops;
  sigemptyset(&stops);
  sigaddset(&stops, SIGINT);
  sigaddset(&stops, SIGTERM);
  // The mask belongs to the calling thread alone, so the kernel delivers a process-wide stop
  // signal to another thread that leaves it unblocked.
  pthread_sigmask(SIG_BLOCK, &stops, nullptr);
}
