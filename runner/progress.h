// Render progress on standard error: one line redrawn in place on a terminal, a plain line every
// few seconds otherwise (logs), nothing with --quiet.
#pragma once
#include <chrono>
#include <cstdio>
#include <string>

// "frame 120/300 (40%), 24.3 fps, 0:07 left"; without a total (a camera): "frame 120, 24.3 fps".
std::string progress_text(long done, long total, double elapsed_seconds);

class Progress {
 public:
  enum class Mode { off, terminal, lines };
  // `label` names what is rendered ("video stream 1 of 2, 1920x1080") before the count; may be empty.
  Progress(Mode mode, std::FILE* out, std::string label = {});
  // Called after each frame; prints when enough time has passed since the last print.
  void update(long done, long total);
  // Ends a redrawn line with the final count.
  void finish(long done, long total);

 private:
  double elapsed() const;
  std::string line(long done, long total, double elapsed) const;
  Mode mode_;
  std::FILE* out_;
  std::string label_;
  std::chrono::steady_clock::time_point start_;
  double last_ = 0;
  bool shown_ = false;
};
