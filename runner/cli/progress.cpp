/*
 * Formats render progress and prints it at a limited rate. update() drops a call that comes too
 * soon after the last print. When it does print, line() joins the label, the count text and the
 * stage shares. finish() then replaces the redrawn terminal line with the final figures and a
 * newline. Time runs on a steady clock from construction, so changes to the system time do not
 * disturb the rate.
 */
#include "progress.h"

#include <cmath>
#include <utility>

namespace {

std::string clock_text(double seconds) {
  // Rounding comes before the split into fields, so 59.6 s shows as 1:00, not 0:60.
  long s = std::lround(seconds);
  char buf[32];
  if (s >= 3600)
    std::snprintf(buf, sizeof buf, "%ld:%02ld:%02ld", s / 3600, s / 60 % 60, s % 60);
  else
    std::snprintf(buf, sizeof buf, "%ld:%02ld", s / 60, s % 60);
  return buf;
}

}  // namespace

std::string progress_text(long done, long total, double elapsed_seconds) {
  const double fps = elapsed_seconds > 0 ? done / elapsed_seconds : 0;
  char buf[128];
  if (total > 0) {
    if (done > total) total = done;  // the container's count was an estimate
    std::snprintf(buf, sizeof buf, "frame %ld/%ld (%ld%%), %.1f fps", done, total, done * 100 / total, fps);
    std::string text = buf;
    // Assumes the average speed so far: 180 frames left at 24 fps is 7.5 s, shown as 0:08.
    if (fps > 0 && done < total) text += ", " + clock_text((total - done) / fps) + " left";
    return text;
  }
  std::snprintf(buf, sizeof buf, "frame %ld, %.1f fps", done, fps);
  return buf;
}

std::string stage_text(const StageTimes& t) {
  const double sum = t.decode + t.upload + t.render + t.readback + t.encode;
  // Written as a negation so that a NaN sum also returns here, before the division below.
  if (!(sum > 0)) return {};
  const std::pair<const char*, double> stages[] = {
      {"decode", t.decode}, {"upload", t.upload}, {"render", t.render}, {"read-back", t.readback}, {"encode", t.encode}};
  std::string text;
  for (const auto& [name, seconds] : stages)
    text += (text.empty() ? "" : ", ") + std::string(name) + " " + std::to_string(std::lround(seconds * 100 / sum)) + "%";
  return text;
}

Progress::Progress(Mode mode, std::FILE* out, std::string label)
    : mode_(mode), out_(out), label_(std::move(label)), start_(std::chrono::steady_clock::now()) {}

std::string Progress::line(long done, long total, double elapsed, const StageTimes* times) const {
  std::string text = (label_.empty() ? "" : label_ + ": ") + progress_text(done, total, elapsed);
  const std::string stages = times ? stage_text(*times) : std::string();
  return stages.empty() ? text : text + "; " + stages;
}

double Progress::elapsed() const {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start_).count();
}

void Progress::update(long done, long total, const StageTimes* times) {
  if (mode_ == Mode::off) return;
  const double now = elapsed();
  // last_ starts at 0, so nothing prints in the first 0.25 s (terminal) or 5 s (lines).
  if (now - last_ < (mode_ == Mode::terminal ? 0.25 : 5.0)) return;
  last_ = now;
  shown_ = true;
  if (mode_ == Mode::terminal)
    std::fprintf(out_, "\r\033[K%s", line(done, total, now, times).c_str());
  else
    std::fprintf(out_, "progress: %s\n", line(done, total, now, times).c_str());
  std::fflush(out_);
}

void Progress::finish(long done, long total, const StageTimes* times) {
  if (mode_ != Mode::terminal || !shown_) return;
  std::fprintf(out_, "\r\033[K%s\n", line(done, total, elapsed(), times).c_str());
  std::fflush(out_);
}
