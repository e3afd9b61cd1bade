// Frame time at 1280 x 720 (and the default look at 1920 x 1080) through plugMain: the face effect
// against a pass-through effect built on the same SDK layer, so the ratio shows what the framework and the overlay cost per frame; the
// face effect with "Fragment" debris on a moving picture against the same effect with debris off;
// the face effect on a photograph with detection running (its default "Crowd (640)") and switched
// off, render-thread time per frame as median and 99th percentile over 300 frames; and the latency
// from the start of a detection read-back to the tracker seeing that frame's faces.
// Every look is also measured in-process with 0, 1 and 24 injected faces. At the end a table gives
// each case's CPU time per frame of the whole process (render thread, llvmpipe's threads, the
// detector) against the pass-through effect's (the median of its runs before the looks and after each
// group of them, as the load drifts during a run), its draw calls per frame as the driver counts them,
// the render thread's CPU time in the plug-in's call (its own work and the driver's on that thread)
// and the passes' GPU times of the pass-timing line.
// With --crowd-photo PATH, every look is also measured on that photograph with detection running.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <map>
#include <memory>
#include <stb_image.h>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "detection_worker.h"
#include "fx/pass_times.h"
#include "face.h"
#include "frame_readback.h"
#include "headless_gl.h"
#include "in_process_plugin.h"
#include "platform/platform.h"
#include "plugin_frames.h"
#include "probe_face.h"

namespace {

constexpr int kW = 1280, kH = 720;
std::map<std::string, double> gMeanMs;

// One row of the cost table: CPU milliseconds per frame, and the passes' milliseconds when the
// effect ran in this process.
struct Cost {
  double cpuMs = 0;
  long draws = -1;          // draw calls of a frame, as the driver counts them
  double renderThreadMs = -1;  // the render thread's CPU time in the plug-in's call
  bool passes = false;
  std::array<double, fx::kPassCount> passMs{};
};
std::vector<std::pair<std::string, Cost>> gCosts;  // in the order first measured
// The pass-through's CPU time per frame in each of its runs (the last measurement of each): before
// the looks and after each group of them, so that the ratios hold while the load drifts during a run.
std::map<int, double> gPassThroughCpuMs;

// Keeps the last measurement of a case (the library may run a benchmark more than once).
void RecordCost(const std::string& label, const Cost& cost) {
  auto it = std::find_if(gCosts.begin(), gCosts.end(), [&](const auto& c) { return c.first == label; });
  if (it != gCosts.end()) it->second = cost;
  else gCosts.push_back({label, cost});
}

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

double RunFrames(benchmark::State& state, const std::string& path, const char* label, const Settings& settings = {},
               bool moving = false, int width = kW, int height = kH) {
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
  const benchframes::FrameCost cost =
      benchframes::TimeFrames(state, path, width, height, configure, pictures, moving ? 30 : 3);
  if (cost.wallMs < 0) return -1;
  gMeanMs[label] = cost.wallMs;
  RecordCost(label, {cost.cpuMs, cost.draws, cost.renderThreadMs});
  return cost.cpuMs;
}

void BM_FaceFrame(benchmark::State& state) { RunFrames(state, GLINTMASK_BINARY_DIR "/host/glintmask.so", "face"); }
// Run `run` of the pass-through (0: before the looks).
void PassThroughRun(benchmark::State& state, int run) {
  const double cpuMs = RunFrames(state, GLINTMASK_BINARY_DIR "/bench/passthrough/glintmask_passthrough.so", "passthrough");
  if (cpuMs >= 0) gPassThroughCpuMs[run] = cpuMs;
}
void BM_PassThroughFrame(benchmark::State& state) { PassThroughRun(state, 0); }
// The default look and the pass-through at 1920 x 1080.
void BM_FaceFrame1080(benchmark::State& state) {
  RunFrames(state, GLINTMASK_BINARY_DIR "/host/glintmask.so", "face 1920x1080", {}, false, 1920, 1080);
}
void BM_PassThroughFrame1080(benchmark::State& state) {
  RunFrames(state, GLINTMASK_BINARY_DIR "/bench/passthrough/glintmask_passthrough.so", "passthrough 1920x1080", {},
            false, 1920, 1080);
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
// ---- detection on and off, and the read-back-to-tracker latency

constexpr int kDetectionFrames = 300;

struct Spread {
  double median = 0, p99 = 0;
};
std::map<std::string, Spread> gSpreads;

void Report(benchmark::State& state, const std::string& label, std::vector<double> ms) {
  if (ms.empty()) return;
  std::sort(ms.begin(), ms.end());
  Spread s{ms[ms.size() / 2], ms[std::min(ms.size() - 1, size_t(double(ms.size()) * 0.99))]};
  gSpreads[label] = s;
  state.counters["median_ms"] = s.median;
  state.counters["p99_ms"] = s.p99;
}

// A photograph stretched to 1280 x 720 (rows bottom-up); empty when it cannot be read.
benchframes::Picture LoadPhoto(const char* path) {
  int w = 0, h = 0, channels = 0;
  unsigned char* photo = stbi_load(path, &w, &h, &channels, 4);
  if (!photo) return {};
  benchframes::Picture px(size_t(kW) * kH);
  for (int y = 0; y < kH; ++y)
    for (int x = 0; x < kW; ++x)
      std::memcpy(&px[size_t(kH - 1 - y) * kW + x], photo + (size_t(y * h / kH) * w + size_t(x * w / kW)) * 4, 4);
  stbi_image_free(photo);
  return px;
}

// The astronaut photograph; empty when the photographs are not there.
benchframes::Picture Astronaut() { return LoadPhoto(GLINTMASK_SOURCE_DIR "/.cache/photos/astronaut.png"); }

void RunDetectionFrames(benchmark::State& state, const std::string& path, const char* label) {
  benchframes::Picture photo = Astronaut();
  std::vector<benchframes::Picture> pictures;
  if (!photo.empty()) pictures.push_back(std::move(photo));
  benchframes::PluginFrames frames(path, kW, kH, pictures);
  if (!frames.ok()) {
    state.SkipWithError(frames.error().c_str());
    return;
  }
  for (const ParamInfo& p : frames.plugin().params())
    if (p.name == "Style") frames.plugin().set_float(p.index, 0.f);  // Surveillance
  for (int i = 0; i < 3; ++i) frames.Frame();
  std::vector<double> ms;
  for (auto _ : state) {
    double s = frames.Frame();
    state.SetIterationTime(s);
    ms.push_back(s * 1000.0);
  }
  Report(state, label, std::move(ms));
}

void BM_FaceFrameDetectionOn(benchmark::State& state) {
  RunDetectionFrames(state, GLINTMASK_BINARY_DIR "/host/glintmask.so", "face, detection on");
}
void BM_FaceFrameDetectionOff(benchmark::State& state) {
  RunDetectionFrames(state, GLINTMASK_BINARY_DIR "/bench/plugin/glintmask_face_nodetect.so", "face, detection off");
}

// The face effect as it starts: default look and settings, on the astronaut photograph, finding
// its face (the detector's thread counts in the process's CPU time).
void BM_DefaultLookOnPhoto(benchmark::State& state) {
  benchframes::Picture photo = Astronaut();
  if (photo.empty()) {
    state.SkipWithError("the astronaut photograph is missing: scripts/setup.sh fetches it");
    return;
  }
  const benchframes::FrameCost cost = benchframes::TimeFrames(
      state, GLINTMASK_BINARY_DIR "/host/glintmask.so", kW, kH, [](FFGLPlugin&) {}, {photo}, 10);
  if (cost.cpuMs >= 0) RecordCost("Feature Hack (default), astronaut photo", {cost.cpuMs});
}

// Read-back start to tracker: the render thread's scheduling and result polling once per 1/60 s,
// the worker running the real detector; one detection per iteration.
void BM_ReadbackToTrackerLatency(benchmark::State& state) {
  benchframes::Picture photo = Astronaut();
  if (photo.empty()) photo.assign(size_t(kW) * kH, {90, 90, 90, 255});
  gltest::InputTexture in(kW, kH, photo);
  ffglex::ScreenQuad quad;
  face::FrameReadback readback;
  if (!quad.Initialise() || !readback.Init()) {
    state.SkipWithError("no down-scale program");
    return;
  }
  face::DetectionExchange exchange;
  face::DetectionWorker worker(exchange);
  worker.Start(false);
  uint32_t consumed = 0;
  std::vector<face::DetectedFace> faces;
  std::vector<double> ms;
  size_t found = 0;
  int64_t waitingFor = 0;  // start of the read-back whose faces the tracker waits for
  for (auto _ : state) {
    for (;;) {
      const int64_t before = readback.lastStartNs();
      readback.Schedule(exchange, *in.desc(), quad, kW, kH, 1.f, false);
      // A new read-back starts only once the worker published the previous frame, so faces taken
      // in the frame that starts one belong to the one before.
      const int64_t started = readback.lastStartNs() != before ? readback.lastStartNs() : 0;
      uint32_t cut = 0;
      if (waitingFor != 0 && exchange.TakeResults(consumed, faces, cut)) {
        ms.push_back(double(platform::monotonic_ns() - waitingFor) * 1e-6);
        found += faces.size();
        state.SetIterationTime(ms.back() * 1e-3);
        waitingFor = started;
        break;
      }
      if (started) waitingFor = started;
      std::this_thread::sleep_for(std::chrono::microseconds(16667));  // the next frame at 60 per second
    }
  }
  worker.Stop();
  readback.Release();
  quad.Release();
  state.counters["faces"] = double(found) / double(std::max<size_t>(1, ms.size()));
  Report(state, "read-back to tracker, Crowd (640)", std::move(ms));
}

// Every look on a crowd photograph given with --crowd-photo, through plugMain with detection
// running (the detector's thread counts in the process's CPU time); the warm-up lets the tracker
// confirm the faces.
std::string gCrowdPhoto;

void BM_LookOnCrowdPhoto(benchmark::State& state, int look) {
  benchframes::Picture photo = LoadPhoto(gCrowdPhoto.c_str());
  if (photo.empty()) {
    state.SkipWithError("the crowd photograph cannot be read");
    return;
  }
  const std::string label = face::kStyles[size_t(look)] + ", crowd photo";
  state.SetLabel(label);
  auto configure = [look](FFGLPlugin& plugin) {
    for (const ParamInfo& p : plugin.params())
      if (p.name == "Style") plugin.set_float(p.index, float(look));
  };
  const benchframes::FrameCost cost = benchframes::TimeFrames(
      state, GLINTMASK_BINARY_DIR "/host/glintmask.so", kW, kH, configure, {photo}, 40);
  if (cost.cpuMs >= 0) RecordCost(label, {cost.cpuMs, cost.draws, cost.renderThreadMs});
}

// n faces on a 6 x 4 grid (one face: a large one in the middle), ids 0.., eyes, nose and mouth at
// their usual places in the box.
std::vector<facetest::FaceRecord> Faces(int n) {
  std::vector<facetest::FaceRecord> faces;
  for (int i = 0; i < n; ++i) {
    float w = n == 1 ? 0.22f : 0.1f, h = w * 16.f / 9.f;
    float x0 = n == 1 ? 0.39f : 0.03f + 0.165f * float(i % 6), y0 = n == 1 ? 0.3f : 0.04f + 0.245f * float(i / 6);
    auto at = [&](float u, float v) { return std::pair{x0 + u * w, y0 + v * h}; };
    auto [e1x, e1y] = at(0.32f, 0.62f);
    auto [e2x, e2y] = at(0.68f, 0.62f);
    auto [nx, ny] = at(0.5f, 0.45f);
    auto [mx, my] = at(0.5f, 0.27f);
    faces.push_back({{x0, y0, x0 + w, y0 + h}, {1.f, float(i), 0.9f, 2.f}, {e1x, e1y, e2x, e2y}, {nx, ny, mx, my}});
  }
  return faces;
}

// One look (range 0, a Style index) with range 1 faces, drawn by the face effect in-process.
void BM_Look(benchmark::State& state) {
  int style = int(state.range(0)), faces = int(state.range(1));
  std::string label = face::kStyles[style] + ", " + std::to_string(faces) + (faces == 1 ? " face" : " faces");
  state.SetLabel(label);
  gltest::OutputTarget out(kW, kH);
  gltest::InputTexture in(kW, kH, benchframes::TestPicture(kW, kH));
  out.Bind();
  testsupport::InProcessInstance face(kW, kH);
  if (!face.ok()) {
    state.SkipWithError("instantiation failed");
    return;
  }
  face.Set("Style", float(style));
  facetest::gFaces = Faces(faces);
  benchframes::DrawCounter counter;
  long draws = -1;
  double thread = 0;
  auto frame = [&] {
    auto start = std::chrono::steady_clock::now();
    out.Bind();
    counter.Begin();
    const double threadBefore = benchframes::ThreadCpuSeconds();
    face.Process(in.desc(), out.fbo());
    thread += benchframes::ThreadCpuSeconds() - threadBefore;
    draws = counter.End();  // waits for the frame: llvmpipe renders asynchronously
    glFinish();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  };
  for (int i = 0; i < 3; ++i) frame();  // warm up: programs, targets
  thread = 0;
  double total = 0;
  const double cpuBefore = benchframes::ProcessCpuSeconds();
  for (auto _ : state) {
    double s = frame();
    state.SetIterationTime(s);
    total += s;
  }
  const double n = double(state.iterations());
  Cost cost{(benchframes::ProcessCpuSeconds() - cpuBefore) * 1000.0 / n, draws, thread * 1000.0 / n};
  state.counters["cpu_ms"] = cost.cpuMs;
  state.counters["draws"] = double(draws);
  // the passes' share, over a few more frames timed pass by pass
  fx::PassTimer& passes = fx::ProcessPassTimer();
  passes.Record(true);
  for (int i = 0; i < 4; ++i) frame();
  cost.passMs = passes.Means();
  cost.passes = true;
  passes.Record(false);
  gMeanMs[label] = total * 1000.0 / n;
  RecordCost(label, cost);
}

BENCHMARK(BM_PassThroughFrame)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_FaceFrame)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(3.0);
BENCHMARK(BM_PassThroughFrame1080)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_FaceFrame1080)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(3.0);
BENCHMARK(BM_FaceDebrisOffFrame)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(3.0);
BENCHMARK(BM_FaceDebrisFrame)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(3.0);
BENCHMARK(BM_DefaultLookOnPhoto)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(3.0);
BENCHMARK(BM_FaceFrameDetectionOff)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(kDetectionFrames);
BENCHMARK(BM_FaceFrameDetectionOn)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(kDetectionFrames);
BENCHMARK(BM_ReadbackToTrackerLatency)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(40);
// Every look with 0, then 1, then 24 faces, each group followed by the pass-through again.
int RegisterLooks() {
  for (int faces : {0, 1, face::kMaxFaces}) {
    benchmark::RegisterBenchmark("BM_Look", BM_Look)
        ->ArgsProduct({benchmark::CreateDenseRange(0, int(face::kStyles.size()) - 1, 1), {faces}})
        ->UseManualTime()
        ->Unit(benchmark::kMillisecond)
        ->MinTime(1.0);
    const int run = faces == 0 ? 1 : faces == 1 ? 2 : 3;
    benchmark::RegisterBenchmark(("BM_PassThroughFrameAfterLooks/" + std::to_string(faces)).c_str(),
                                 [run](benchmark::State& state) { PassThroughRun(state, run); })
        ->UseManualTime()
        ->Unit(benchmark::kMillisecond)
        ->MinTime(2.0);
  }
  return 0;
}
const int gLooksRegistered = RegisterLooks();

// The cost table: every case's CPU time per frame against the pass-through effect's.
void PrintCostTable() {
  if (gPassThroughCpuMs.empty()) return;
  std::vector<double> runs;
  for (const auto& [run, cpuMs] : gPassThroughCpuMs) runs.push_back(cpuMs);
  std::sort(runs.begin(), runs.end());
  const size_t mid = runs.size() / 2;
  const double baseMs = runs.size() % 2 ? runs[mid] : 0.5 * (runs[mid - 1] + runs[mid]);  // the median
  if (baseMs <= 0) return;
  double load[3] = {};
  if (std::FILE* f = std::fopen("/proc/loadavg", "r")) {
    if (std::fscanf(f, "%lf %lf %lf", &load[0], &load[1], &load[2]) != 3) load[0] = load[1] = load[2] = 0;
    std::fclose(f);
  }
  std::printf("\nframe cost at %dx%d, CPU time of the whole process per frame; load average %.2f %.2f %.2f\n", kW, kH,
              load[0], load[1], load[2]);
  std::printf("pass-through: %.2f ms, the median of its %zu runs (", baseMs, runs.size());
  for (const auto& [run, cpuMs] : gPassThroughCpuMs) std::printf("%s%.2f", run == gPassThroughCpuMs.begin()->first ? "" : ", ", cpuMs);
  std::printf(" ms, in the order run)\n");
  std::printf("%-42s %9s %8s %6s %9s %9s %9s %9s\n", "case", "cpu ms", "ratio", "draws", "thread ms", "fields ms",
              "main ms", "debris ms");
  long mostDraws = -1;
  std::string most;
  for (const auto& [label, cost] : gCosts) {
    const double cpuMs = label == "passthrough" ? baseMs : cost.cpuMs;
    std::printf("%-42s %9.2f %8.2f %6ld %9.2f", label.c_str(), cpuMs, cpuMs / baseMs, cost.draws, cost.renderThreadMs);
    if (cost.draws > mostDraws) mostDraws = cost.draws, most = label;
    if (cost.passes) {
      const auto& p = cost.passMs;
      std::printf(" %9.2f %9.2f %9.2f", p[size_t(fx::Pass::kFields)], p[size_t(fx::Pass::kMain)],
                  p[size_t(fx::Pass::kDebris)]);
    }
    std::printf("\n");
  }
  if (mostDraws >= 0) std::printf("most draw calls in a frame: %ld (%s)\n", mostDraws, most.c_str());
  auto cpuOf = [](const char* label) {
    auto c = std::find_if(gCosts.begin(), gCosts.end(), [&](const auto& e) { return e.first == label; });
    return c == gCosts.end() ? -1.0 : c->second.cpuMs;
  };
  const double face1080 = cpuOf("face 1920x1080"), pass1080 = cpuOf("passthrough 1920x1080");
  if (face1080 > 0 && pass1080 > 0)
    std::printf("at 1920x1080, default look %.2f ms CPU, pass-through %.2f ms: ratio %.2f against its own size\n",
                face1080, pass1080, face1080 / pass1080);
}

}  // namespace

int main(int argc, char** argv) {
  // --crowd-photo PATH adds every look on that photograph
  for (int i = 1; i + 1 < argc; ++i)
    if (std::strcmp(argv[i], "--crowd-photo") == 0) {
      gCrowdPhoto = argv[i + 1];
      for (int j = i; j + 2 <= argc; ++j) argv[j] = argv[j + 2];
      argc -= 2;
      break;
    }
  if (!gCrowdPhoto.empty())
    for (int look = 0; look < int(face::kStyles.size()); ++look)
      benchmark::RegisterBenchmark(("BM_LookOnCrowdPhoto/" + std::to_string(look)).c_str(), BM_LookOnCrowdPhoto, look)
          ->UseManualTime()
          ->Unit(benchmark::kMillisecond)
          ->MinTime(2.0);
  if (!benchframes::RunBenchmarksWithGL(argc, argv)) return 1;
  if (gMeanMs.count("face") && gMeanMs.count("passthrough"))
    std::printf("mean frame at %dx%d: face %.2f ms, pass-through %.2f ms, ratio %.2f\n", kW, kH, gMeanMs["face"],
                gMeanMs["passthrough"], gMeanMs["face"] / gMeanMs["passthrough"]);
  if (gMeanMs.count("debris") && gMeanMs.count("debris off"))
    std::printf("mean frame at %dx%d on a moving picture: Fragment debris %.2f ms, debris off %.2f ms, ratio %.2f\n", kW,
                kH, gMeanMs["debris"], gMeanMs["debris off"], gMeanMs["debris"] / gMeanMs["debris off"]);
  for (const auto& [label, spread] : gSpreads)
    std::printf("%-36s median %8.2f ms   p99 %8.2f ms\n", label.c_str(), spread.median, spread.p99);
  auto on = gSpreads.find("face, detection on"), off = gSpreads.find("face, detection off");
  if (on != gSpreads.end() && off != gSpreads.end() && off->second.p99 > 0)
    std::printf("p99 with detection running: %+.1f %% against detection off\n",
                (on->second.p99 / off->second.p99 - 1.0) * 100.0);
  PrintCostTable();
  return 0;
}
