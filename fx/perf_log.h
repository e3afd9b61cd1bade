// The performance log: one line every five seconds per effect instance, appended to "perf.log" in a
// user folder, with the output size, render scale, frame rate and mean and worst GPU and CPU frame
// times. Off by default; switched on by the FX_PERF variable or by a "perf_on" marker file in one of
// the candidate user folders, looked at again every three seconds. GPU times come from timestamp
// queries read only once available (a ring of four), so the log never makes the frame wait.
#pragma once
#include <ctime>
#include <functional>
#include <string>
#include <vector>

#include "gl.h"

namespace fx {

// The switch shared by every instance of the process: resolved at most every three seconds.
struct PerfSwitch {
  double nextCheck = 0;
  bool on = false;
  std::string folder;  // where the log goes ("" = the working directory)
};

// Where the log looks for its switch, and its clock. The system one reads the monotonic clock,
// FX_PERF and the candidate user folders, and shares one switch across the process.
struct PerfEnvironment {
  std::function<double()> now;  // monotonic seconds
  std::function<bool()> perfVariable;
  std::function<std::vector<std::string>()> folders;  // each ending with a path separator
  PerfSwitch* shared = nullptr;
};
const PerfEnvironment& SystemPerfEnvironment();

// One line of the log, without its end of line.
struct PerfLine {
  std::tm when{};
  std::string name;  // the plug-in's name, at most 16 characters are written
  int width = 0, height = 0;
  float scale = 1;
  double fps = 0, gpuMean = -1, gpuMax = 0, cpuMean = 0, cpuMax = 0;
};
std::string FormatPerfLine(const PerfLine& line);

// Appends text to a file named by a UTF-8 path; false when it cannot be opened.
bool AppendToFile(const std::string& path, const std::string& text);

// The per-instance record.
class PerfRecord {
 public:
  // Right after the frame's viewport is known: follows the switch, collects finished GPU samples and
  // starts this frame's GPU measurement.
  void BeginFrame(const PerfEnvironment& env);
  // Last in the frame: ends the GPU measurement, counts the CPU time and writes a line every 5 s.
  void EndFrame(const PerfEnvironment& env, int width, int height, float scale, const char* name);
  // Deletes the queries (GL context current).
  void Release();

  bool Active() const { return active_; }
  const std::string& Folder() const { return folder_; }

 private:
  bool FollowSwitch(const PerfEnvironment& env, double now);
  void Reset(double now);
  void CollectGpuSamples();
  // Appends one line to folder + "perf.log", making the folder when it is missing.
  void WriteLine(const std::string& text);

  bool active_ = false, queriesCreated_ = false;
  GLuint queries_[8] = {};  // (start, end) per ring slot
  bool pending_[4] = {};
  int slot_ = 0;
  double nextCheck_ = 0, nextLog_ = 0, windowStart_ = 0, cpuStart_ = 0;
  double cpuTotal_ = 0, cpuMax_ = 0, gpuTotal_ = 0, gpuMax_ = 0;
  int frames_ = 0, gpuSamples_ = 0;
  std::string folder_;
  std::string reported_;  // the log file last told to the host's log as unwritable
};

}  // namespace fx
