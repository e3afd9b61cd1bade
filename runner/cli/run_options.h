// The command line of glintmask-run.
#pragma once
#include <string>
#include <vector>

#include "media.h"
#include "picture_fit.h"

struct RunOptions {
  std::string plugin;
  bool list_params = false;
  bool check_state = false;
  bool gl_debug = false;  // a debug context: the driver's reports of the plug-in's calls are errors
  bool help = false;
  bool version = false;
  bool live = false;  // host-like run: asynchronous detection, the plug-in's own clock
  bool quiet = false;  // no progress
  std::string input;    // picture, video, image sequence or camera
  std::string pattern;  // generated test pattern (when no input is given)
  std::string output;   // PNG file(s), or anything ffmpeg writes
  int width = 0, height = 0;          // output size; 0 = the input's
  Fit fit = Fit::pad;                 // how the input meets an output size of another shape
  int pad_width = 0, pad_height = 0;  // hardware size of the input texture; 0 = the image's
  long frames = -1;                   // -1: all of a video, one frame of a still
  double start = 0, duration = -1;    // seconds; -1 = to the end
  Rational fps{30, 1};
  bool fps_given = false;
  double bpm = 120;
  std::string codec;                      // video codec for ffmpeg; empty = by the container
  int crf = -1;                           // -1 = the codec's default
  std::vector<std::string> encoder_args;  // everything after "--", for ffmpeg's output
  std::vector<std::string> sets;          // "Name=Value"
  bool allow_partial = false;             // a video that ends early is a warning, not a failure
  long start_number = -1;                 // first output frame number; -1: the input sequence's, else 1
  int video_stream = -1;                  // which video stream of the input; -1: the largest, as ffmpeg
  std::string colour_matrix, colour_range;  // --colorspace, --color-range in ffmpeg's names; empty: by tags
};

// Fills options from argv; false with a one-line reason in error for a malformed command line.
bool parse_run_options(int argc, char** argv, RunOptions& options, std::string& error);

const char* run_usage();
// "glintmask-run VERSION" and the line after it.
const char* run_version();
