// Frame time at 1280 x 720 through plugMain: the face effect with detection running (its default
// "Crowd (640)"), the same effect with detection switched off, and a pass-through effect built on
// the same SDK layer. Render-thread time per frame, median and 99th percentile over 300 frames.
// Also the latency from the start of a detection read-back to the tracker seeing that frame's
// faces, at "Crowd (640)", with frames at 60 per second.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <map>
#include <stb_image.h>
#include <string>
#include <thread>
#include <vector>

#include "detection_worker.h"
#include "ffgl_plugin.h"
#include "frame_readback.h"
#include "gl_frame.h"
#include "headless_gl.h"
#include "platform/platform.h"

namespace {

constexpr int kW = 1280, kH = 720;
constexpr int kFrames = 300;

struct Summary {
  double median = 0, p99 = 0;
};
std::map<std::string, Summary> gSummaries;

Summary Summarise(std::vector<double> ms) {
  std::sort(ms.begin(), ms.end());
  if (ms.empty()) return {};
  return {ms[ms.size() / 2], ms[std::min(ms.size() - 1, size_t(double(ms.size()) * 0.99))]};
}

// The astronaut photograph stretched to 1280 x 720 (rows bottom-up), or a generated picture when
// the photographs are not there.
std::vector<gltest::Rgba8> TestPicture() {
  std::vector<gltest::Rgba8> px(size_t(kW) * kH);
  int w = 0, h = 0, channels = 0;
  unsigned char* photo = stbi_load(GLINTMASK_SOURCE_DIR "/.cache/photos/astronaut.png", &w, &h, &channels, 4);
  for (int y = 0; y < kH; ++y)
    for (int x = 0; x < kW; ++x) {
      gltest::Rgba8& p = px[size_t(kH - 1 - y) * kW + x];
      if (photo) std::memcpy(&p, photo + (size_t(y * h / kH) * w + size_t(x * w / kW)) * 4, 4);
      else p = {uint8_t(x * 255 / kW), uint8_t(y * 255 / kH), uint8_t((x ^ y) & 255), 255};
    }
  stbi_image_free(photo);
  return px;
}

void Report(benchmark::State& state, const std::string& label, const std::vector<double>& ms) {
  Summary s = Summarise(ms);
  gSummaries[label] = s;
  state.counters["median_ms"] = s.median;
  state.counters["p99_ms"] = s.p99;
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
  std::vector<double> ms;
  for (auto _ : state) {
    auto start = std::chrono::steady_clock::now();
    plugin.set_time(t += 1.0 / 60);
    out.Bind();
    plugin.process(in.desc(), out.fbo());
    glFinish();  // llvmpipe renders asynchronously: count the whole frame
    double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    state.SetIterationTime(s);
    ms.push_back(s * 1000.0);
  }
  Report(state, label, ms);
  plugin.deinstantiate();
}

void BM_PassThroughFrame(benchmark::State& state) {
  RunFrames(state, GLINTMASK_BINARY_DIR "/bench/passthrough/glintmask_passthrough.so", "pass-through");
}
void BM_FaceFrameDetectionOff(benchmark::State& state) {
  RunFrames(state, GLINTMASK_BINARY_DIR "/bench/plugin/glintmask_face_nodetect.so", "face, detection off");
}
void BM_FaceFrameDetectionOn(benchmark::State& state) {
  RunFrames(state, GLINTMASK_BINARY_DIR "/host/glintmask.so", "face, detection on");
}

// Read-back start to tracker: the render thread's scheduling and result polling once per 1/60 s,
// the worker running the real detector.
void BM_ReadbackToTrackerLatency(benchmark::State& state) {
  gltest::InputTexture in(kW, kH, TestPicture());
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
  for (auto _ : state) {   // one detection per iteration
    for (;;) {
      const int64_t before = readback.lastStartNs();
      readback.Schedule(exchange, *in.desc(), quad, kW, kH, 1.f, false);
      // A new read-back starts only once the worker published the previous frame, so faces taken
      // in the frame that starts one belong to the one before.
      const int64_t started = readback.lastStartNs() != before ? readback.lastStartNs() : 0;
      if (waitingFor != 0 && exchange.TakeResults(consumed, faces)) {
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
  Report(state, "read-back to tracker, Crowd (640)", ms);
  state.counters["faces"] = double(found) / double(std::max<size_t>(1, ms.size()));
}

BENCHMARK(BM_PassThroughFrame)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(kFrames);
BENCHMARK(BM_FaceFrameDetectionOff)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(kFrames);
BENCHMARK(BM_FaceFrameDetectionOn)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(kFrames);
BENCHMARK(BM_ReadbackToTrackerLatency)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(40);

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
  for (const auto& [label, s] : gSummaries)
    std::printf("%-36s median %8.2f ms   p99 %8.2f ms\n", label.c_str(), s.median, s.p99);
  auto on = gSummaries.find("face, detection on"), off = gSummaries.find("face, detection off");
  if (on != gSummaries.end() && off != gSummaries.end() && off->second.p99 > 0)
    std::printf("p99 with detection running: %+.1f %% against detection off\n",
                (on->second.p99 / off->second.p99 - 1.0) * 100.0);
  return 0;
}
