// Development timing of the eight passes of a frame (FX_PASS_TIMES, read once at load): a GPU
// time-elapsed query per pass, waited for at the end of every frame, and the means over 30 frames
// written as one line. Frames of all instances count together. Benchmarks linking the framework
// switch it on themselves and read the means.
#pragma once
#include <array>
#include <cstdio>
#include <string>

#include "gl.h"

namespace fx {

enum class Pass { kStab, kFields, kHist, kPre, kState, kMain, kBlit, kDebris };
inline constexpr int kPassCount = 8;

// "passes ms: stab 0.123 fields ..." with the sums divided by the frame count.
std::string FormatPassTimes(const double sums[kPassCount], int frames);

class PassTimer {
 public:
  PassTimer(bool on, std::FILE* out) : on_(on), out_(out) {}
  bool On() const { return on_; }
  // At the start of a pass, whether or not it then has work: ends the open query, starts this one.
  void Mark(Pass pass);
  // At the end of a frame: waits for the frame's results; every 30th frame writes the means.
  void Finish();

  // Times every frame from now on without writing lines (or stops timing), counting from zero.
  void Record(bool on);
  // Mean milliseconds per frame of each pass since Record (zeros before the first frame).
  std::array<double, kPassCount> Means() const;

 private:
  bool on_;
  std::FILE* out_;  // null: no lines
  bool created_ = false;
  GLuint queries_[kPassCount] = {};
  bool pending_[kPassCount] = {};
  double sums_[kPassCount] = {};
  int open_ = -1;
  int frames_ = 0;
};

// The process's timer, writing to standard error; its queries belong to the context that first
// used it.
PassTimer& ProcessPassTimer();

}  // namespace fx
