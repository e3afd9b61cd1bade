// Frame time at 1280 x 720: the face effect against a pass-through effect built on the same SDK
// layer, so the ratio shows what the framework and the overlay cost per frame. The plug-in itself
// is loaded through plugMain (no faces without a detection pipeline); every look is also measured
// in-process with 1 and 24 injected faces.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "face.h"
#include "gl_frame.h"
#include "headless_gl.h"
#include "in_process_plugin.h"
#include "plugin_frames.h"
#include "probe_face.h"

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
  auto frame = [&] {
    auto start = std::chrono::steady_clock::now();
    out.Bind();
    face.Process(in.desc(), out.fbo());
    glFinish();  // llvmpipe renders asynchronously: count the whole frame
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  };
  for (int i = 0; i < 3; ++i) frame();  // warm up: programs, targets
  double total = 0;
  for (auto _ : state) {
    double s = frame();
    state.SetIterationTime(s);
    total += s;
  }
  gMeanMs[label] = total * 1000.0 / double(state.iterations());
}

BENCHMARK(BM_PassThroughFrame)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_FaceFrame)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(3.0);
BENCHMARK(BM_Look)
    ->ArgsProduct({benchmark::CreateDenseRange(0, int(face::kStyles.size()) - 1, 1), {1, face::kMaxFaces}})
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->MinTime(1.0);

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
  if (!gMeanMs.count("passthrough")) return 0;
  double base = gMeanMs["passthrough"];
  std::printf("mean frame at %dx%d, pass-through %.2f ms\n", kW, kH, base);
  for (const auto& [label, ms] : gMeanMs)
    if (label != "passthrough") std::printf("  %-28s %9.2f ms  ratio %6.2f\n", label.c_str(), ms, ms / base);
  return 0;
}
