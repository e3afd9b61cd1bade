/*
 * Measures GPU time per pass with one elapsed-time query each. Mark closes the running query and
 * opens the next, so passes are timed back to back; Finish closes the last, waits for the results
 * and adds them to the running sums.
 */
#include "pass_times.h"

#include <algorithm>

#include "platform/platform.h"

namespace fx {

namespace {
const bool kPassTimesOn = platform::env("FX_PASS_TIMES").has_value();  // read when the library loads
}  // namespace

// A frame count of zero divides by 1 instead; 60 ms summed over 30 frames prints as 2.000.
std::string FormatPassTimes(const double sums[kPassCount], int frames) {
  char line[256];
  double n = frames > 0 ? frames : 1;
  std::snprintf(line, sizeof line,
                "passes ms: stab %.3f fields %.3f hist %.3f pre %.3f state %.3f main %.3f blit %.3f debris %.3f\n",
                sums[0] / n, sums[1] / n, sums[2] / n, sums[3] / n, sums[4] / n, sums[5] / n, sums[6] / n,
                sums[7] / n);
  return line;
}

void PassTimer::Mark(Pass pass) {
  if (!on_) return;
  if (!created_) {
    glGenQueries(kPassCount, queries_);
    created_ = true;
  }
  // OpenGL allows one active GL_TIME_ELAPSED query at a time, so the open one must end first.
  if (open_ >= 0) glEndQuery(GL_TIME_ELAPSED);
  int i = static_cast<int>(pass);
  glBeginQuery(GL_TIME_ELAPSED, queries_[i]);
  pending_[i] = true;
  open_ = i;
}

void PassTimer::Finish() {
  if (!on_) return;
  if (open_ >= 0) glEndQuery(GL_TIME_ELAPSED);
  open_ = -1;
  for (int i = 0; i < kPassCount; ++i) {
    if (!pending_[i]) continue;
    GLuint64 ns = 0;
    // This read blocks until the GPU has finished the pass.
    glGetQueryObjectui64v(queries_[i], GL_QUERY_RESULT, &ns);
    sums_[i] += double(ns) / 1000000.0;
    pending_[i] = false;
  }
  if (++frames_ % 30 != 0 || !out_) return;
  std::fputs(FormatPassTimes(sums_, 30).c_str(), out_);
  std::fflush(out_);
  std::fill(std::begin(sums_), std::end(sums_), 0.0);
}

void PassTimer::Record(bool on) {
  on_ = on;
  // Without a file Finish never clears the sums, so Means can divide them by all frames counted.
  out_ = nullptr;
  frames_ = 0;
  std::fill(std::begin(sums_), std::end(sums_), 0.0);
}

std::array<double, kPassCount> PassTimer::Means() const {
  std::array<double, kPassCount> means{};
  for (int i = 0; i < kPassCount; ++i) means[size_t(i)] = frames_ > 0 ? sums_[i] / frames_ : 0.0;
  return means;
}

PassTimer& ProcessPassTimer() {
  static PassTimer timer(kPassTimesOn, stderr);
  return timer;
}

}  // namespace fx
