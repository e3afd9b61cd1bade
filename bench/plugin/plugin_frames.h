// Frame timing of an FFGL plug-in loaded through plugMain, shared by the frame benchmarks: the
// plug-in is instantiated at a given size over a gradient test picture, configured, warmed up for
// three frames, and each timed frame runs to completion (glFinish).
#pragma once
#include <benchmark/benchmark.h>

#include <functional>
#include <memory>
#include <string>

#include "ffgl_plugin.h"
#include "gl_frame.h"

namespace benchframes {

// One instance of a plug-in rendering into its own output target, 1/60 s of host time per frame.
class PluginFrames {
 public:
  // Loads and instantiates; error() says why when ok() is false.
  PluginFrames(const std::string& pluginPath, int width, int height);
  ~PluginFrames();
  bool ok() const { return ok_; }
  const std::string& error() const { return plugin_.error(); }
  FFGLPlugin& plugin() { return plugin_; }
  // Renders one frame and waits for it; returns its wall time in seconds.
  double Frame();

 private:
  FFGLPlugin plugin_;
  std::unique_ptr<gltest::OutputTarget> out_;
  std::unique_ptr<gltest::InputTexture> in_;
  double time_ = 0;
  bool ok_ = false;
};

// Times one frame per benchmark iteration (manual time) after three warm-up frames and returns the
// mean in milliseconds, or -1 when the plug-in cannot be loaded or instantiated (the benchmark is
// then skipped with the error).
double TimeFrames(benchmark::State& state, const std::string& pluginPath, int width, int height,
                  const std::function<void(FFGLPlugin&)>& configure);

}  // namespace benchframes
