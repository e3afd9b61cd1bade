/*
 * Runs another program with at most one pipe to or from it and keeps its error output in an
 * unnamed file for a later message. start() spawns the child, the read and write calls move data
 * through the parent's end of the pipe, and wait() closes that end, reaps the child and keeps its
 * exit status. A mutex guards the moment of reaping, so interrupt() can signal the child while
 * another thread waits. The error text has to be fetched before terminate(), which closes the file
 * behind it.
 */
#include "child_process.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>

extern char** environ;

namespace {

bool is_executable_file(const std::string& path) {
  // The regular-file test matters because directories usually carry the execute bit too.
  struct stat st;
  return stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && access(path.c_str(), X_OK) == 0;
}

// An unnamed file for the child's standard error: nothing to clean up, no size limit to drain.
int anonymous_file() {
  const char* dir = std::getenv("TMPDIR");
  std::string folder = dir && *dir ? dir : "/tmp";
  int fd = open(folder.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
  if (fd >= 0) return fd;
  // Not every file system supports O_TMPFILE. The fallback creates a named file and unlinks it at
  // once; the open descriptor keeps the data alive. If this fails too, -1 is returned and the
  // child shares our standard error.
  std::string name = folder + "/glintmask-run-XXXXXX";
  fd = mkostemp(name.data(), O_CLOEXEC);
  if (fd >= 0) unlink(name.c_str());
  return fd;
}

}  // namespace

// A name with a slash is taken as a path and not searched for. Otherwise the PATH folders are
// tried in order, an empty entry meaning the current folder, and the result is empty when none has
// the program.
std::string find_program(const std::string& name) {
  if (name.find('/') != std::string::npos) return is_executable_file(name) ? name : std::string();
  const char* path = std::getenv("PATH");
  std::string dirs = path ? path : "/usr/bin:/bin";
  for (size_t begin = 0; begin <= dirs.size();) {
    size_t end = dirs.find(':', begin);
    if (end == std::string::npos) end = dirs.size();
    std::string dir = dirs.substr(begin, end - begin);
    std::string candidate = (dir.empty() ? std::string(".") : dir) + "/" + name;
    if (is_executable_file(candidate)) return candidate;
    begin = end + 1;
  }
  return {};
}

ChildProcess::~ChildProcess() { terminate(); }

// argv must hold at least the program, and argv[0] must be a path such as find_program returns,
// because posix_spawn does not search PATH. On failure the reason is in error_.
bool ChildProcess::start(const std::vector<std::string>& argv, Pipe pipe) {
  int fds[2] = {-1, -1};
  // Both ends close on exec, so the child keeps only the copy that dup2 makes on its standard
  // stream. A stray write end in the child would keep it from seeing the end of its own input.
  if (pipe != Pipe::none && pipe2(fds, O_CLOEXEC) != 0) {
    error_ = std::string("cannot create a pipe: ") + std::strerror(errno);
    return false;
  }
  stderr_fd_ = anonymous_file();
  const int child_end = pipe == Pipe::to_child ? fds[0] : fds[1];
  pipe_fd_ = pipe == Pipe::to_child ? fds[1] : fds[0];

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  if (pipe == Pipe::to_child)
    posix_spawn_file_actions_adddup2(&actions, child_end, STDIN_FILENO);
  else
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
  if (pipe == Pipe::from_child)
    posix_spawn_file_actions_adddup2(&actions, child_end, STDOUT_FILENO);
  else
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
  if (stderr_fd_ >= 0) posix_spawn_file_actions_adddup2(&actions, stderr_fd_, STDERR_FILENO);

  // Own process group; signals we catch or ignore (SIGPIPE) are back to their defaults.
  posix_spawnattr_t attr;
  posix_spawnattr_init(&attr);
  sigset_t defaults, none;
  sigemptyset(&defaults);
  for (int s : {SIGINT, SIGTERM, SIGPIPE, SIGHUP}) sigaddset(&defaults, s);
  sigemptyset(&none);
  posix_spawnattr_setsigdefault(&attr, &defaults);
  posix_spawnattr_setsigmask(&attr, &none);
  posix_spawnattr_setpgroup(&attr, 0);
  posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETPGROUP | POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK);

  std::vector<char*> args;
  for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  int rc = posix_spawn(&pid_, args[0], &actions, &attr, args.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  posix_spawnattr_destroy(&attr);
  // The parent must drop the child's end: while it held a write end, reading would not come to an
  // end after the child exits.
  if (child_end >= 0) close(child_end);
  if (rc != 0) {
    pid_ = -1;
    close_pipe();
    error_ = "cannot start " + argv[0] + ": " + std::strerror(rc);
    return false;
  }
  return true;
}

// Loops because a pipe may accept part of the data at a time. False means that the pipe is closed
// or the write failed, and part of the data may already have gone out.
bool ChildProcess::write_all(const void* data, size_t size) {
  const char* p = static_cast<const char*>(data);
  while (size > 0 && pipe_fd_ >= 0) {
    ssize_t n = ::write(pipe_fd_, p, size);
    if (n < 0 && errno == EINTR) continue;  // a frame is always written whole
    if (n <= 0) return false;
    p += n;
    size -= size_t(n);
  }
  return size == 0;
}

// Unlike write_all, this stops at a signal so that the caller can react; the bytes read so far are
// in the buffer and counted in the result. A short count without interrupted means end of data, an
// error or a closed pipe.
size_t ChildProcess::read_exact(void* data, size_t size, bool& interrupted) {
  interrupted = false;
  char* p = static_cast<char*>(data);
  size_t done = 0;
  while (done < size && pipe_fd_ >= 0) {
    ssize_t n = ::read(pipe_fd_, p + done, size - done);
    if (n < 0 && errno == EINTR) {
      interrupted = true;
      break;
    }
    if (n <= 0) break;
    done += size_t(n);
  }
  return done;
}

std::string ChildProcess::read_all() {
  std::string out;
  char buf[4096];
  while (pipe_fd_ >= 0) {
    ssize_t n = ::read(pipe_fd_, buf, sizeof buf);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    out.append(buf, size_t(n));
  }
  return out;
}

void ChildProcess::close_pipe() {
  if (pipe_fd_ >= 0) close(pipe_fd_);
  pipe_fd_ = -1;
}

// Closing the pipe first lets a child that reads its input see the end and finish. Later calls
// return the status kept from the first.
int ChildProcess::wait() {
  close_pipe();
  if (pid_ > 0) {
    // Waits for the end without reaping: until it is reaped the child's pid stays its own.
    siginfo_t info;
    while (waitid(P_PID, id_t(pid_), &info, WEXITED | WNOWAIT) < 0 && errno == EINTR) {
    }
    int status = 0;
    // The long wait above runs without the lock, so interrupt() is not held up. Reaping and
    // clearing pid_ happen under it, so interrupt() cannot signal a pid that has been freed for
    // another process.
    std::lock_guard<std::mutex> lock(pid_mutex_);
    while (waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
    }
    pid_ = -1;
    // A child ended by a signal is reported the way shells do: SIGTERM, number 15, gives 143.
    status_ = WIFEXITED(status) ? WEXITSTATUS(status) : WIFSIGNALED(status) ? 128 + WTERMSIG(status) : 1;
  }
  return status_;
}

void ChildProcess::interrupt() {
  std::lock_guard<std::mutex> lock(pid_mutex_);
  if (pid_ > 0) kill(pid_, SIGTERM);
}

// Asks the child to end and then blocks until it has, so a child that ignores SIGTERM holds up the
// destructor as well.
void ChildProcess::terminate() {
  if (pid_ > 0) kill(pid_, SIGTERM);
  wait();
  if (stderr_fd_ >= 0) close(stderr_fd_);
  stderr_fd_ = -1;
}

std::string ChildProcess::last_message() const {
  if (stderr_fd_ < 0) return {};
  std::string text;
  char buf[4096];
  for (off_t at = 0;;) {
    // The child writes through the same open file and shares its offset; pread leaves that offset
    // alone, so this also works while the child is running.
    ssize_t n = pread(stderr_fd_, buf, sizeof buf, at);
    if (n <= 0) break;
    text.append(buf, size_t(n));
    at += n;
    if (text.size() > (1u << 20)) text.erase(0, text.size() - 4096);  // only the end matters
  }
  return reason_line(text);
}

// Picks the first line of the form "[name @ 0x...] text" as the cause and adds the last non-blank
// line in brackets. "[dec @ 0x1] bad data" followed by "Stopped --" gives "[dec @ 0x1] bad data
// (Stopped)". Without such a line the last one stands alone, and blank input gives an empty
// string.
std::string reason_line(const std::string& error_output) {
  std::string reason, last;
  for (size_t begin = 0; begin < error_output.size();) {
    size_t end = error_output.find('\n', begin);
    if (end == std::string::npos) end = error_output.size();
    std::string line = error_output.substr(begin, end - begin);
    begin = end + 1;
    const size_t first = line.find_first_not_of(" \r\t"), past = line.find_last_not_of(" \r\t");
    if (first == std::string::npos) continue;
    line = line.substr(first, past + 1 - first);
    const size_t at = line.find(" @ 0x"), close = line.find("] ");
    if (reason.empty() && line[0] == '[' && at != std::string::npos && close != std::string::npos && at < close)
      reason = line;
    last = line;
  }
  if (reason.empty() || reason == last) return last;
  // ffmpeg's summary lines end with " --" where it would have added more.
  while (!last.empty() && (last.back() == '-' || last.back() == ' ')) last.pop_back();
  return last.empty() ? reason : reason + " (" + last + ")";
}
