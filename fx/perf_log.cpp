/*
 * Writes a line of frame rate, GPU and CPU times about every five seconds while a switch is on.
 * BeginFrame follows the switch, gathers finished GPU samples and stamps the start; EndFrame
 * stamps the end, adds up the frame and, when the window is over, writes the line and starts a new
 * window. The switch state is shared through the environment, so several records do not each
 * search the folders.
 */
#include "perf_log.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>

#include "platform/platform.h"
#include "sdk/host_log.h"

namespace fx {

namespace {

// Checks lead bytes and the continuation bytes they call for. A final lone byte 0xE9 announces
// three bytes, runs past the end and fails, which sends FilePath to the code page branch.
bool ValidUtf8(const std::string& s) {
  for (size_t i = 0; i < s.size();) {
    unsigned char c = static_cast<unsigned char>(s[i]);
    size_t n = c < 0x80 ? 1 : (c >> 5) == 0x6 ? 2 : (c >> 4) == 0xE ? 3 : (c >> 3) == 0x1E ? 4 : 0;
    if (n == 0 || i + n > s.size()) return false;
    for (size_t k = 1; k < n; ++k)
      if ((static_cast<unsigned char>(s[i + k]) & 0xC0) != 0x80) return false;
    i += n;
  }
  return true;
}

// A UTF-8 path as the file system's own; text that is not UTF-8 is taken in the system's code page.
std::filesystem::path FilePath(const std::string& text) {
  if (!ValidUtf8(text)) return std::filesystem::path(text);
  return std::filesystem::path(std::u8string(text.begin(), text.end()));
}

// The marker only has to exist: any kind of file, never opened.
bool FileExists(const std::string& path) {
  // With the error code overload a path that cannot be examined counts as absent instead of
  // throwing.
  std::error_code ec;
  return std::filesystem::exists(FilePath(path), ec);
}

double MonotonicSeconds() { return double(platform::monotonic_ns()) * 1e-9; }

}  // namespace

const PerfEnvironment& SystemPerfEnvironment() {
  // Both objects are static because effects keep a pointer to the environment, and the environment
  // points to the shared switch.
  static PerfSwitch shared;
  static const PerfEnvironment env{
      MonotonicSeconds, [] { return platform::env("FX_PERF").has_value(); },
      [] { return platform::candidate_user_folders(); }, &shared};
  return env;
}

std::string FormatPerfLine(const PerfLine& l) {
  char when[32] = "";
  std::strftime(when, sizeof when, "%Y-%m-%d %H:%M:%S", &l.when);
  std::string name = l.name.substr(0, 16);
  char line[256];
  std::snprintf(line, sizeof line,
                "%s  %-16s  %5dx%-5d scale %3.0f%%  %5.1f fps  gpu %6.2f ms (max %6.2f)  cpu %5.2f ms (max %5.2f)\n",
                when, name.c_str(), l.width, l.height, double(l.scale) * 100.0, l.fps, l.gpuMean, l.gpuMax,
                l.cpuMean, l.cpuMax);
  return line;
}

bool AppendToFile(const std::string& path, const std::string& text) {
  // Binary mode keeps the newline as a single byte on every platform.
  std::ofstream out(FilePath(path), std::ios::app | std::ios::binary);
  if (!out) return false;
  out << text;
  return bool(out);
}

// Each record looks at most every three seconds, and the shared search has its own three-second
// limit. A new marker can therefore go unnoticed for nearly six seconds.
bool PerfRecord::FollowSwitch(const PerfEnvironment& env, double now) {
  if (nextCheck_ > now) return active_;
  nextCheck_ = now + 3;
  PerfSwitch& sw = *env.shared;
  // The shared time is set only three seconds ahead, so finding it more than ten ahead means the
  // clock has jumped.
  if (now >= sw.nextCheck || sw.nextCheck > now + 10) {  // due, or the clock went back
    sw.nextCheck = now + 3;
    std::vector<std::string> folders = env.folders();
    // The first folder holding the marker wins, and a marker takes precedence over the variable.
    // The names are joined directly, so each folder must end in a separator.
    auto marked = std::find_if(folders.begin(), folders.end(),
                               [](const std::string& f) { return FileExists(f + "perf_on"); });
    if (marked != folders.end()) {
      sw.on = true;
      sw.folder = *marked;
    } else {
      sw.on = env.perfVariable();
      sw.folder = sw.on && !folders.empty() ? folders.front() : std::string();
    }
  }
  folder_ = sw.folder;
  if (!sw.on) {
    active_ = false;
  } else if (!active_) {
    // Only the change from off to on starts a new window; doing it at every check would keep
    // pushing the next line back.
    Reset(now);
    active_ = true;
  }
  return active_;
}

void PerfRecord::Reset(double now) {
  nextLog_ = now + 5;
  windowStart_ = now;
  cpuTotal_ = cpuMax_ = gpuTotal_ = gpuMax_ = 0;
  frames_ = gpuSamples_ = 0;
}

// Slot s owns queries 2s for the start and 2s+1 for the end. Only the end is polled, since it is
// issued last, and a slot that is not ready is left for a later frame so the CPU does not wait.
void PerfRecord::CollectGpuSamples() {
  for (int s = 0; s < 4; ++s) {
    if (!pending_[s]) continue;
    GLint available = 0;
    glGetQueryObjectiv(queries_[2 * s + 1], GL_QUERY_RESULT_AVAILABLE, &available);
    if (!available) continue;
    GLuint64 start = 0, end = 0;
    glGetQueryObjectui64v(queries_[2 * s], GL_QUERY_RESULT, &start);
    glGetQueryObjectui64v(queries_[2 * s + 1], GL_QUERY_RESULT, &end);
    pending_[s] = false;
    if (start < end) {
      double ms = double(end - start) / 1000000.0;
      gpuTotal_ += ms;
      gpuMax_ = std::max(gpuMax_, ms);
      ++gpuSamples_;
    }
  }
}

void PerfRecord::BeginFrame(const PerfEnvironment& env) {
  double now = env.now();
  if (!FollowSwitch(env, now)) return;
  cpuStart_ = now;
  if (!queriesCreated_) {
    glGenQueries(8, queries_);
    std::fill(std::begin(pending_), std::end(pending_), false);
    queriesCreated_ = true;
  }
  CollectGpuSamples();
  // With all four slots still waiting, the frame goes without a GPU sample. EndFrame makes the
  // same test on the same slot, so a start stamp gets its matching end.
  if (!pending_[slot_]) glQueryCounter(queries_[2 * slot_], GL_TIMESTAMP);
}

void PerfRecord::EndFrame(const PerfEnvironment& env, int width, int height, float scale, const char* name) {
  if (!active_) return;
  if (!pending_[slot_]) {
    glQueryCounter(queries_[2 * slot_ + 1], GL_TIMESTAMP);
    pending_[slot_] = true;
    slot_ = (slot_ + 1) % 4;
  }
  double now = env.now();
  double cpuMs = (now - cpuStart_) * 1000.0;
  cpuTotal_ += cpuMs;
  cpuMax_ = std::max(cpuMax_, cpuMs);
  ++frames_;
  if (now < nextLog_) return;
  PerfLine line;
  platform::local_time_now(line.when);
  line.name = name ? name : "";
  line.width = width, line.height = height, line.scale = scale;
  // 300 frames in 5 seconds give 60 fps; the floor keeps a zero-length window from dividing by
  // zero.
  line.fps = frames_ / std::max(now - windowStart_, 0.001);
  // A mean of -1 marks a window in which no GPU result arrived.
  line.gpuMean = gpuSamples_ ? gpuTotal_ / gpuSamples_ : -1.0;
  line.gpuMax = gpuMax_;
  line.cpuMean = cpuTotal_ / std::max(frames_, 1);
  line.cpuMax = cpuMax_;
  WriteLine(FormatPerfLine(line));
  Reset(now);
}

void PerfRecord::WriteLine(const std::string& text) {
  const std::string path = folder_ + "perf.log";
  if (AppendToFile(path, text)) {
    reported_.clear();
    return;
  }
  // The folder the rule gave may not exist yet (FX_PERF sends the log to the first user folder): make
  // it and try once more. A line that still cannot be written is dropped, and told once per file.
  std::error_code ec;
  // create_directories returns true only if it made something, so a failed write into an existing
  // folder is not retried.
  if (!folder_.empty() && std::filesystem::create_directories(FilePath(folder_), ec) && AppendToFile(path, text)) {
    reported_.clear();
    return;
  }
  // A successful write clears reported_, so a later failure on the same path is told again.
  if (path == reported_) return;
  reported_ = path;
  ffglqs::LogToHost(ffglqs::LineWithName("Glintmask: cannot write the performance log \"", path, "\""));
}

// Needs the owning context current. Pending flags and the slot are cleared with the queries, so
// the next BeginFrame can create a new set without reading results from deleted ones.
void PerfRecord::Release() {
  if (queriesCreated_) glDeleteQueries(8, queries_);
  std::fill(std::begin(queries_), std::end(queries_), 0u);
  std::fill(std::begin(pending_), std::end(pending_), false);
  queriesCreated_ = false;
  slot_ = 0;
}

}  // namespace fx
