// Frame timing of an FFGL plug-in loaded through plugMain, shared by the frame benchmarks: the
// plug-in is instantiated at a given size over a gradient test picture (or a sequence of pictures
// played forth and back), configured, warmed up, and each timed frame runs to completion (glFinish).
#pragma once
#include <benchmark/benchmark.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "ffgl_plugin.h"
#include "gl_frame.h"

namespace benchframes {

using Picture = std::vector<gltest::Rgba8>;

// The input picture of every frame benchmark: gradients in red and green, a xor pattern in blue.
Picture TestPicture(int w, int h);

// The draw calls of a stretch of GL work, counted by the driver (ARB_pipeline_statistics_query's
// primitives submitted; every draw of the plug-in is a quad of two triangles). -1 when the driver
// cannot count.
class DrawCounter {
 public:
  DrawCounter();
  ~DrawCounter();
  DrawCounter(const DrawCounter&) = delete;
  DrawCounter& operator=(const DrawCounter&) = delete;
  void Begin();
  long End();  // waits for the count

 private:
  unsigned query_ = 0;
};

// One instance of a plug-in rendering into its own output target, 1/60 s of host time per frame.
class PluginFrames {
 public:
  // Loads and instantiates; error() says why when ok() is false. Frames cycle forth and back through
  // `pictures` (width x height each); none gives one gradient test picture.
  PluginFrames(const std::string& pluginPath, int width, int height, const std::vector<Picture>& pictures = {});
  ~PluginFrames();
  bool ok() const { return ok_; }
  const std::string& error() const { return plugin_.error(); }
  FFGLPlugin& plugin() { return plugin_; }
  // Renders one frame and waits for it; returns its wall time in seconds.
  double Frame();
  // CPU time of the whole process (every thread: the render thread, llvmpipe's, the detector's)
  // during the last Frame(), in seconds.
  double lastCpuSeconds() const { return lastCpu_; }
  // Draw calls of the last Frame() (-1: not counted).
  long lastDraws() const { return lastDraws_; }
  // CPU time of the render thread in the plug-in's call of the last Frame(), in seconds: the plug-in's
  // own work and the driver's on that thread (llvmpipe draws on threads of its own).
  double lastRenderThreadSeconds() const { return lastThread_; }

 private:
  FFGLPlugin plugin_;
  std::unique_ptr<gltest::OutputTarget> out_;
  std::vector<std::unique_ptr<gltest::InputTexture>> inputs_;
  int frame_ = 0;
  double time_ = 0;
  double lastCpu_ = 0;
  long lastDraws_ = -1;
  double lastThread_ = 0;
  DrawCounter draws_;
  bool ok_ = false;
};

// CPU time used so far by the whole process, every thread counted, in seconds.
double ProcessCpuSeconds();
// CPU time used so far by the calling thread, in seconds.
double ThreadCpuSeconds();

// Mean cost of a frame in milliseconds: wall time, and CPU time of the whole process.
struct FrameCost {
  double wallMs = -1, cpuMs = -1;
  long draws = -1;  // draw calls of the last timed frame
  double renderThreadMs = -1;  // the render thread's CPU time in the plug-in's call, mean
};

// Times one frame per benchmark iteration (manual time) after `warmUp` frames and returns the means,
// or -1 when the plug-in cannot be loaded or instantiated (the benchmark is then skipped with the
// error).
FrameCost TimeFrames(benchmark::State& state, const std::string& pluginPath, int width, int height,
                  const std::function<void(FFGLPlugin&)>& configure, const std::vector<Picture>& pictures = {},
                  int warmUp = 3);

// A benchmark program's main: makes a headless GL 4.1 context current, then runs the registered
// benchmarks. False (after a message on standard error) when no context can be had.
bool RunBenchmarksWithGL(int& argc, char** argv);

}  // namespace benchframes
