// The Windows build of the headless host has no video: ffmpeg is never found, so inputs and outputs
// that need it are refused with the usual "ffmpeg not found" message, and a child never starts.
#include "child_process.h"

std::string find_program(const std::string&) { return {}; }

ChildProcess::~ChildProcess() = default;

bool ChildProcess::start(const std::vector<std::string>&, Pipe) {
  error_ = "video through ffmpeg is not part of the Windows build";
  return false;
}

bool ChildProcess::write_all(const void*, size_t) { return false; }

size_t ChildProcess::read_exact(void*, size_t, bool& interrupted) {
  interrupted = false;
  return 0;
}

std::string ChildProcess::read_all() { return {}; }

void ChildProcess::close_pipe() {}

int ChildProcess::wait() { return -1; }

void ChildProcess::terminate() {}

void ChildProcess::interrupt() {}

std::string ChildProcess::last_message() const { return {}; }
