// The command line of glintmask-run.
#pragma once
#include <string>
#include <vector>

struct RunOptions {
  std::string plugin;
  bool list_params = false;
  bool check_state = false;
  bool help = false;
  bool live = false;  // host-like run: asynchronous detection, the plug-in's own clock
  std::string input;    // image file
  std::string pattern;  // generated test pattern (when no image is given)
  std::string output;
  int width = 0, height = 0;          // output size; 0 = the input's
  int pad_width = 0, pad_height = 0;  // hardware size of the input texture; 0 = the image's
  int frames = 1;
  double fps = 30, bpm = 120;
  std::vector<std::string> sets;  // "Name=Value"
};

// Fills options from argv; false with a one-line reason in error for a malformed command line.
bool parse_run_options(int argc, char** argv, RunOptions& options, std::string& error);

const char* run_usage();
