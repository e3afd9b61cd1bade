// Render progress on standard error: one line redrawn in place on a terminal, a plain line every
// few seconds otherwise (logs), nothing with --quiet.
#pragma once
#include <chrono>
#include <cstdio>
#include <string>

// "frame 120/300 (40%), 24.3 fps, 0:07 left"; without a total (a camera): "frame 120, 24.3 fps".
std::string progress_text(long done, long total, double elapsed_seconds);

// Where a render thread's time went, in seconds: waiting for the decoder's next frame, uploading it,
// the plug-in's frame (drawn to completion), reading the output back, handing it to the encoder.
struct StageTimes {
  double decode = 0, upload = 0, render = 0, readback = 0, encode = 0;
};

// "decode 20%, upload 4%, render 55%, read-back 6%, encode 15%" (shares of their sum); empty when
// nothing was timed.
std::string stage_text(const StageTimes& t);

class Progress {
 public:
  enum class Mode { off, terminal, lines };
  // `label` names what is rendered ("video stream 1 of 2, 1920x1080") before the count; may be empty.
  Progress(Mode mode, std::FILE* out, std::string label = {});
  // Called after each frame; prints when enough time has passed since the last print. With `times`,
  // the line ends with where the time went.
  void update(long done, long total, const StageTimes* times = nullptr);
  // Ends a redrawn line with the final count.
  void finish(long done, long total, const StageTimes* times = nullptr);

 private:
  double elapsed() const;
  std::string line(long done, long total, double elapsed, const StageTimes* times) const;
  Mode mode_;
  std::FILE* out_;
  std::string label_;
  std::chrono::steady_clock::time_point start_;
  double last_ = 0;
  bool shown_ = false;
};
