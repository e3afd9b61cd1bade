// The real glintmask-run binary as a test sees it: run it with arguments and an environment, and
// read what it wrote. Shared by the picture and the video suites.
#pragma once
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

struct RunResult {
  int code = -1;
  std::string out, err;
};

std::string read_file(const std::string& path);
bool exists(const std::string& path);
std::vector<std::string> lines(const std::string& text);
// The lines glintmask-run wrote about itself ("glintmask-run: ..."), without plug-in output.
std::vector<std::string> own_lines(const std::string& err);

struct Picture {
  int w = 0, h = 0;
  std::vector<uint8_t> rgba;
  const uint8_t* at(int x, int y) const { return &rgba[(size_t(y) * w + x) * 4]; }
};
Picture read_png(const std::string& path);

class RunnerBase : public ::testing::Test {
 protected:
  static void SetUpTestSuite();
  static void TearDownTestSuite();

  // Runs glintmask-run with `args` ("$FAKE" stands for the fake plug-in) and the "NAME=value" entries
  // of `env` (separated by spaces) added to the environment; a run that hangs is killed after `timeout` seconds (code 124).
  static RunResult run(const std::vector<std::string>& args, const std::string& env = "", int timeout = 300);
  // Runs a shell command line (test tools such as ffmpeg); its exit code.
  static int shell(const std::string& command);
  static std::string quote(const std::string& s);

  static std::string dir_;
};
