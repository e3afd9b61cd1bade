// Frame time at 1280 x 720 through plugMain: the face effect against a pass-through effect built on
// the same SDK layer, so the ratio shows what the framework and the overlay cost per frame.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <string>

#include "headless_gl.h"
#include "plugin_frames.h"

namespace {

constexpr int kW = 1280, kH = 720;
std::map<std::string, double> gMeanMs;

void RunFrames(benchmark::State& state, const std::string& path, const char* label) {
  double ms = benchframes::TimeFrames(state, path, kW, kH, [](FFGLPlugin& plugin) {
    for (const ParamInfo& p : plugin.params())
      if (p.name == "Style") plugin.set_float(p.index, 0.f);  // Surveillance
  });
  if (ms >= 0) gMeanMs[label] = ms;
}

void BM_FaceFrame(benchmark::State& state) { RunFrames(state, GLINTMASK_BINARY_DIR "/host/glintmask.so", "face"); }
void BM_PassThroughFrame(benchmark::State& state) {
  RunFrames(state, GLINTMASK_BINARY_DIR "/bench/passthrough/glintmask_passthrough.so", "passthrough");
}
BENCHMARK(BM_PassThroughFrame)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_FaceFrame)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(3.0);

}  // namespace

int main(int argc, char** argv) {
  HeadlessGL gl;
  if (!gl.create(4, 1) || !load_gl_entry_points()) {
    std::fprintf(stderr, "no GL context: %s\n", gl.error().c_str());
    return 1;
  }
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  if (gMeanMs.count("face") && gMeanMs.count("passthrough"))
    std::printf("mean frame at %dx%d: face %.2f ms, pass-through %.2f ms, ratio %.2f\n", kW, kH, gMeanMs["face"],
                gMeanMs["passthrough"], gMeanMs["face"] / gMeanMs["passthrough"]);
  return 0;
}
