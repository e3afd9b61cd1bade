/*
 * Times a plug-in's frames offscreen and reports wall time, CPU time and draw calls for each. A
 * PluginFrames object loads the plug-in, uploads its input pictures once and then renders one
 * frame per call, leaving that frame's CPU and draw figures to be read afterwards. TimeFrames
 * wraps it in a benchmark loop: configure, warm up, then average over the timed iterations. All of
 * this needs a current GL context, which RunBenchmarksWithGL creates before it runs the registered
 * benchmarks.
 */
#include "plugin_frames.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <ctime>

#include "headless_gl.h"

namespace benchframes {

std::vector<gltest::Rgba8> TestPicture(int w, int h) {
  std::vector<gltest::Rgba8> px(size_t(w) * h);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x)
      px[size_t(y) * w + x] = {uint8_t(x * 255 / w), uint8_t(y * 255 / h), uint8_t((x ^ y) & 255), 255};
  return px;
}

PluginFrames::PluginFrames(const std::string& pluginPath, int width, int height,
                           const std::vector<Picture>& pictures) {
  // Leaving early skips instantiation, so callers must check ok() before asking for a frame.
  if (!plugin_.load(pluginPath) || !plugin_.initialise() || !plugin_.query_params()) return;
  out_ = std::make_unique<gltest::OutputTarget>(width, height);
  if (pictures.empty())
    inputs_.push_back(std::make_unique<gltest::InputTexture>(width, height, TestPicture(width, height)));
  for (const Picture& p : pictures) inputs_.push_back(std::make_unique<gltest::InputTexture>(width, height, p));
  out_->Bind();
  ok_ = plugin_.instantiate(uint32_t(width), uint32_t(height));
}

PluginFrames::~PluginFrames() {
  if (ok_) plugin_.deinstantiate();
}

#ifndef GL_PRIMITIVES_SUBMITTED_ARB
#define GL_PRIMITIVES_SUBMITTED_ARB 0x82EF
#endif

DrawCounter::DrawCounter() {
  if (glewIsSupported("GL_ARB_pipeline_statistics_query")) glGenQueries(1, &query_);
}

DrawCounter::~DrawCounter() {
  if (query_) glDeleteQueries(1, &query_);
}

void DrawCounter::Begin() {
  if (query_) glBeginQuery(GL_PRIMITIVES_SUBMITTED_ARB, query_);
}

long DrawCounter::End() {
  if (!query_) return -1;
  glEndQuery(GL_PRIMITIVES_SUBMITTED_ARB);
  GLuint64 primitives = 0;
  glGetQueryObjectui64v(query_, GL_QUERY_RESULT, &primitives);
  // The query counts primitives, not calls, so halving takes each draw to be a quad of two
  // triangles: 10 primitives read as 5 draws.
  return long(primitives / 2);
}

double ProcessCpuSeconds() {
  timespec t{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
  return double(t.tv_sec) + double(t.tv_nsec) * 1e-9;
}

double ThreadCpuSeconds() {
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return double(t.tv_sec) + double(t.tv_nsec) * 1e-9;
}

double PluginFrames::Frame() {
  const double cpu = ProcessCpuSeconds();
  auto start = std::chrono::steady_clock::now();
  // Plays the pictures forwards and then backwards, so a moving subject never jumps. With 12
  // pictures the period is 22: steps 0 to 11 go up, step 12 shows picture 10, step 21 picture 1. A
  // single picture gives period 1, which also keeps the modulo from dividing by zero.
  const int count = int(inputs_.size()), period = std::max(1, 2 * (count - 1));
  const int step = frame_++ % period;
  gltest::InputTexture& in = *inputs_[size_t(step < count ? step : period - step)];
  // Plug-in time advances by a fixed 1/60 s however long the frame really took.
  plugin_.set_time(time_ += 1.0 / 60);
  out_->Bind();
  draws_.Begin();
  const double thread = ThreadCpuSeconds();
  plugin_.process(in.desc(), out_->fbo());
  // Taken before the query result is fetched, so waiting for the rendering is not charged to the
  // plug-in's call.
  lastThread_ = ThreadCpuSeconds() - thread;
  lastDraws_ = draws_.End();  // waits for the frame: llvmpipe renders asynchronously
  glFinish();
  lastCpu_ = ProcessCpuSeconds() - cpu;
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

FrameCost TimeFrames(benchmark::State& state, const std::string& pluginPath, int width, int height,
                     const std::function<void(FFGLPlugin&)>& configure, const std::vector<Picture>& pictures,
                     int warmUp) {
  PluginFrames frames(pluginPath, width, height, pictures);
  if (!frames.ok()) {
    state.SkipWithError(frames.error().c_str());
    return {};
  }
  configure(frames.plugin());
  for (int i = 0; i < warmUp; ++i) frames.Frame();  // warm up: programs, targets, files, pieces in flight
  double wall = 0, cpu = 0, thread = 0;
  for (auto _ : state) {
    double s = frames.Frame();
    state.SetIterationTime(s);
    wall += s;
    cpu += frames.lastCpuSeconds();
    thread += frames.lastRenderThreadSeconds();
  }
  const double n = double(state.iterations());
  state.counters["cpu_ms"] = cpu * 1000.0 / n;
  state.counters["draws"] = double(frames.lastDraws());
  // Times are means over the iterations, while the draw count is the last frame's alone.
  return {wall * 1000.0 / n, cpu * 1000.0 / n, frames.lastDraws(), thread * 1000.0 / n};
}

bool RunBenchmarksWithGL(int& argc, char** argv) {
  benchmark::Initialize(&argc, argv);  // answers --help itself
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return false;
  // Lives until the function returns, so the context outlasts every benchmark run below.
  HeadlessGL gl;
  if (!gl.create(4, 1) || !load_gl_entry_points()) {
    std::fprintf(stderr, "no GL context: %s\n", gl.error().c_str());
    return false;
  }
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return true;
}

}  // namespace benchframes
