/*
 * Runs the runner binary through a shell and collects what it left behind. Each suite gets a
 * scratch directory, made before its first test and removed after its last. A run builds one
 * quoted command line, sends both output streams to files there and reads them back. Those files
 * are overwritten by the next run, so runs sharing the directory must follow one another.
 */
#include "runner_fixture.h"

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "stb_image.h"

std::string RunnerBase::dir_;

std::string read_file(const std::string& path) {
  std::ifstream f(path, std::ios::binary);
  std::stringstream ss;
  ss << f.rdbuf();
  return ss.str();
}

bool exists(const std::string& path) {
  struct stat st;
  return stat(path.c_str(), &st) == 0;
}

std::vector<std::string> lines(const std::string& text) {
  std::vector<std::string> r;
  std::istringstream in(text);
  for (std::string l; std::getline(in, l);) r.push_back(l);
  return r;
}

std::vector<std::string> own_lines(const std::string& err) {
  std::vector<std::string> own;
  for (const std::string& l : lines(err))
    if (l.rfind("glintmask-run:", 0) == 0) own.push_back(l);
  return own;
}

Picture read_png(const std::string& path) {
  Picture p;
  int n = 0;
  unsigned char* d = stbi_load(path.c_str(), &p.w, &p.h, &n, 4);
  // A failed load leaves the pixels empty, so check them before using at().
  if (d) p.rgba.assign(d, d + size_t(p.w) * p.h * 4);
  stbi_image_free(d);
  return p;
}

void RunnerBase::SetUpTestSuite() {
  // The process id keeps test programs running side by side apart.
  dir_ = ::testing::TempDir() + "glintmask_runner_" + std::to_string(getpid()) + "/";
  mkdir(dir_.c_str(), 0755);
}

void RunnerBase::TearDownTestSuite() { std::filesystem::remove_all(dir_); }

std::string RunnerBase::quote(const std::string& s) {
  std::string r = "'";
  // Nothing can be escaped inside single quotes, so a quote closes the string, adds an escaped one
  // and reopens it: a'b becomes 'a'\''b'.
  for (char c : s) r += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return r + "'";
}

int RunnerBase::shell(const std::string& command) {
  int status = std::system(command.c_str());
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

RunResult RunnerBase::run(const std::vector<std::string>& args, const std::string& env, int timeout) {
  std::string cmd = "env ";
  for (size_t at = 0; at < env.size();) {  // "NAME=value NAME=value": values without spaces
    const size_t end = std::min(env.find(' ', at), env.size());
    if (end > at) cmd += quote(env.substr(at, end - at)) + " ";
    at = end + 1;
  }
  cmd += "/usr/bin/timeout -s KILL " +
                    std::to_string(timeout) + " " + quote(RUNNER_PATH);
  for (const std::string& a : args) cmd.append(" ").append(quote(a == "$FAKE" ? FAKE_PLUGIN_PATH : a));
  cmd.append(" >").append(quote(dir_ + "stdout.txt")).append(" 2>").append(quote(dir_ + "stderr.txt"));
  RunResult r;
  r.code = shell(cmd);
  // 128 + 9 is how a death by SIGKILL reaches the shell's exit code.
  if (r.code == 128 + 9) r.code = 124;  // killed by the timeout
  r.out = read_file(dir_ + "stdout.txt");
  r.err = read_file(dir_ + "stderr.txt");
  return r;
}
