// Frame time at 1280 x 720 through plugMain: the face effect against a pass-through effect built on
// the same SDK layer, so the ratio shows what the framework and the overlay cost per frame; and the
// face effect with "Fragment" debris on a moving picture against the same effect with debris off.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <map>
#include <memory>
#include <string>
#include <utility>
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

// A bright square gliding to and fro over a dark picture: a person outline that moves every frame.
constexpr int kMovingSteps = 12;
std::vector<gltest::Rgba8> MovingPicture(int step) {
  std::vector<gltest::Rgba8> px(size_t(kW) * kH, {20, 20, 30, 255});
  int x0 = 400 + 16 * step, y0 = 200;
  for (int y = y0; y < y0 + 320; ++y)
    for (int x = x0; x < x0 + 240; ++x) px[size_t(y) * kW + x] = {uint8_t(200 + (x & 31)), 160, 120, 255};
  return px;
}

using Settings = std::vector<std::pair<std::string, float>>;

void RunFrames(benchmark::State& state, const std::string& path, const char* label, const Settings& settings = {},
               bool moving = false) {
  FFGLPlugin plugin;
  if (!plugin.load(path) || !plugin.initialise() || !plugin.query_params()) {
    state.SkipWithError(plugin.error().c_str());
    return;
  }
  gltest::OutputTarget out(kW, kH);
  std::vector<std::unique_ptr<gltest::InputTexture>> inputs;
  if (moving)
    for (int i = 0; i < kMovingSteps; ++i) inputs.push_back(std::make_unique<gltest::InputTexture>(kW, kH, MovingPicture(i)));
  else
    inputs.push_back(std::make_unique<gltest::InputTexture>(kW, kH, TestPicture()));
  int frame = 0;
  auto input = [&] {  // forth and back through the steps
    int period = std::max<int>(1, 2 * (int(inputs.size()) - 1));
    int i = frame++ % period;
    return inputs[size_t(i < int(inputs.size()) ? i : period - i)]->desc();
  };
  out.Bind();
  if (!plugin.instantiate(kW, kH)) {
    state.SkipWithError(plugin.error().c_str());
    return;
  }
  for (const ParamInfo& p : plugin.params()) {
    if (p.name == "Style") plugin.set_float(p.index, 0.f);  // Surveillance
    for (const auto& [name, value] : settings)
      if (p.name == name) plugin.set_float(p.index, value);
  }
  double t = 0;
  for (int i = 0; i < (moving ? 30 : 3); ++i) {  // warm up: programs, targets, pieces in flight
    plugin.set_time(t += 1.0 / 60);
    out.Bind();
    plugin.process(input(), out.fbo());
  }
  glFinish();
  double total = 0;
  for (auto _ : state) {
    auto start = std::chrono::steady_clock::now();
    plugin.set_time(t += 1.0 / 60);
    out.Bind();
    plugin.process(input(), out.fbo());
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
// Both on the moving picture with a person mask (the bright square), debris on and off.
const Settings kPersonMask{{"Scope", 1.f}, {"Mask_Source", 1.f}, {"Debris", 1.f}};
void BM_FaceDebrisOffFrame(benchmark::State& state) {
  Settings s = kPersonMask;
  s.push_back({"Material", 0.f});  // None
  RunFrames(state, GLINTMASK_BINARY_DIR "/host/glintmask.so", "debris off", s, true);
}
void BM_FaceDebrisFrame(benchmark::State& state) {
  Settings s = kPersonMask;
  s.push_back({"Material", 2.f});  // Fragment
  RunFrames(state, GLINTMASK_BINARY_DIR "/host/glintmask.so", "debris", s, true);
}
BENCHMARK(BM_PassThroughFrame)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_FaceFrame)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(3.0);
BENCHMARK(BM_FaceDebrisOffFrame)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(3.0);
BENCHMARK(BM_FaceDebrisFrame)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(3.0);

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
  if (gMeanMs.count("debris") && gMeanMs.count("debris off"))
    std::printf("mean frame at %dx%d on a moving picture: Fragment debris %.2f ms, debris off %.2f ms, ratio %.2f\n", kW,
                kH, gMeanMs["debris"], gMeanMs["debris off"], gMeanMs["debris"] / gMeanMs["debris off"]);
  return 0;
}
