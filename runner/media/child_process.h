// Child programs (ffmpeg, ffprobe) started without a shell: the program and its arguments go to
// posix_spawn as a vector, so no file name can ever become a command. A child runs in its own
// process group (a Ctrl-C at the terminal reaches only us; we decide how the child ends), with
// default signal handling, and its standard error goes to an anonymous file read back for messages.
#pragma once
#include <sys/types.h>

#include <cstddef>
#include <mutex>
#include <string>
#include <vector>

// The executable `name` in PATH (or `name` itself when it holds a '/'); empty when there is none.
std::string find_program(const std::string& name);

// The line that says why, out of what ffmpeg (or another child) wrote to standard error: ffmpeg
// writes the reason first, from the component that failed ("[mp4 @ 0x55...] Could not find tag for
// codec pcm_s16le ..."), then its summary lines ("Error initializing output stream 0:0 --"). The
// first line from a component, followed by the last line in brackets when that says more; the last
// non-empty line when no component spoke.
std::string reason_line(const std::string& error_output);

class ChildProcess {
 public:
  enum class Pipe { none, to_child, from_child };  // which standard stream becomes our pipe

  ChildProcess() = default;
  ChildProcess(const ChildProcess&) = delete;
  ChildProcess& operator=(const ChildProcess&) = delete;
  // A child still running is sent SIGTERM and waited for.
  ~ChildProcess();

  // Starts argv[0] (a path, see find_program) with `pipe` connected to its standard input
  // (to_child) or output (from_child); the other one is /dev/null. False with error() set.
  bool start(const std::vector<std::string>& argv, Pipe pipe);

  // Writes all bytes, retrying after signals; false when the child stopped reading.
  bool write_all(const void* data, size_t size);
  // Reads exactly `size` bytes. Returns the count read: less at the end of the child's output or
  // when a signal interrupts the read (`interrupted` tells which).
  size_t read_exact(void* data, size_t size, bool& interrupted);
  // Reads everything the child writes until it closes its output.
  std::string read_all();

  // Closes our end of the pipe: end of input for the child.
  void close_pipe();
  // Waits for the child; its exit code, or 128 + signal when a signal ended it.
  int wait();
  // Asks a running child to end (SIGTERM) and waits for it.
  void terminate();
  // Asks a running child to end (SIGTERM) without waiting: the one call that is safe from another
  // thread while the owning thread reads or waits (a read then ends at the child's end).
  void interrupt();

  // What the child said of its failure on standard error (after wait()): reason_line of it.
  std::string last_message() const;
  const std::string& error() const { return error_; }
  bool running() const { return pid_ > 0; }

 private:
  std::mutex pid_mutex_;  // held while the child is reaped, so that interrupt() never signals a reused pid
  pid_t pid_ = -1;
  int pipe_fd_ = -1;
  int stderr_fd_ = -1;
  int status_ = -1;
  std::string error_;
};
