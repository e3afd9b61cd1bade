// Frame time at 1280 x 720 through plugMain: the face effect against a pass-through effect built on
// the same SDK layer, so the ratio shows what the framework and the overlay cost per frame.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "ffgl_plugin.h"
#include "gl_frame.h"
#include "headless_gl.h"

namespace {

constexpr int kW = 1280, kH = 720;
std::map<std::string, double> gMeanMs;

std::vector<gltest::Rgba8> TestPicture() {
  std::vector<gltest::Rgba8> px(size_t(kW) * kH);
  for (int y = 0; y < kH; ++y)
    for (int x = 0; x < kW; ++x)
      px[size_t(y) * kW + x] = {uint8_t(x * 255 / kW), uint8_t(y * 255 / kH), uint8_t((x ^ y) & 255), 255};
  return px;
}

void RunFrames(benchmark::State& state, const std::string& path, const char* label) {
  FFGLPlugin plugin;
  if (!plugin.load(path) || !plugin.initialise() || !plugin.query_params()) {
    state.SkipWithError(plugin.error().c_str());
    return;
  }
  gltest::OutputTarget out(kW, kH);
  gltest::InputTexture in(kW, kH, TestPicture());
  out.Bind();
  if (!plugin.instantiate(kW, kH)) {
    state.SkipWithError(plugin.error().c_str());
    return;
  }
  for (const ParamInfo& p : plugin.params())
    if (p.name == "Style") plugin.set_float(p.index, 0.f);  // Surveillance
  double t = 0;
  for (int i = 0; i < 3; ++i) {  // warm up: programs, targets
    plugin.set_time(t += 1.0 / 60);
    out.Bind();
    plugin.process(in.desc(), out.fbo());
  }
  glFinish();
  double total = 0;
  for (auto _ : state) {
    auto start = std::chrono::steady_clock::now();
    plugin.set_time(t += 1.0 / 60);
    out.Bind();
    plugin.process(in.desc(), out.fbo());
    glFinish();  // llvmpipe renders asynchronously: count the whole frame
    double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    state.SetIterationTime(s);
    total += s;
  }
  gMeanMs[label] = total * 1000.0 / double(state.iterations());
  plugin.deinstantiate();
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
