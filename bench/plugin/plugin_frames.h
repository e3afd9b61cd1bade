// Frame timing of an FFGL plug-in loaded through plugMain, shared by the frame benchmarks: the
// plug-in is instantiated at a given size over a gradient test picture, configured, warmed up for
// three frames, and each timed frame runs to completion (glFinish).
#pragma once
#include <benchmark/benchmark.h>

#include <functional>
#include <string>

#include "ffgl_plugin.h"

namespace benchframes {

// Times one frame per benchmark iteration (manual time) and returns the mean in milliseconds, or -1
// when the plug-in cannot be loaded or instantiated (the benchmark is then skipped with the error).
double TimeFrames(benchmark::State& state, const std::string& pluginPath, int width, int height,
                  const std::function<void(FFGLPlugin&)>& configure);

}  // namespace benchframes
