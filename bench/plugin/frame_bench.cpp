// Frame time at 1280 x 720 through plugMain: the face effect against a pass-through effect built on
// the same SDK layer, so the ratio shows what the framework and the overlay cost per frame; and the
// face effect with "Fragment" debris on a moving picture against the same effect with debris off.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "headless_gl.h"
#include "plugin_frames.h"

namespace {

constexpr int kW = 1280, kH = 720;
std::map<std::string, double> gMeanMs;

// A bright square gliding to and fro over a dark picture: a person outline that moves every frame.
constexpr int kMovingSteps = 12;
benchframes::Picture MovingPicture(int step) {
  benchframes::Picture px(size_t(kW) * kH, {20, 20, 30, 255});
  int x0 = 400 + 16 * step, y0 = 200;
  for (int y = y0; y < y0 + 320; ++y)
    for (int x = x0; x < x0 + 240; ++x) px[size_t(y) * kW + x] = {uint8_t(200 + (x & 31)), 160, 120, 255};
  return px;
}

using Settings = std::vector<std::pair<std::string, float>>;

void RunFrames(benchmark::State& state, const std::string& path, const char* label, const Settings& settings = {},
               bool moving = false) {
  std::vector<benchframes::Picture> pictures;
  if (moving)
    for (int i = 0; i < kMovingSteps; ++i) pictures.push_back(MovingPicture(i));
  auto configure = [&](FFGLPlugin& plugin) {
    for (const ParamInfo& p : plugin.params()) {
      if (p.name == "Style") plugin.set_float(p.index, 0.f);  // Surveillance
      for (const auto& [name, value] : settings)
        if (p.name == name) plugin.set_float(p.index, value);
    }
  };
  double ms = benchframes::TimeFrames(state, path, kW, kH, configure, pictures, moving ? 30 : 3);
  if (ms >= 0) gMeanMs[label] = ms;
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
