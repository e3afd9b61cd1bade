// Detector speed: facedetect_cnn per call at the five Detection sizes (one thread), one network
// pass per kernel build, and the time per op kind at 640 x 384. Each time comes with the
// multiply-adds per second it reaches (MAC/s) and the working memory of the calling thread.
// Times and rates are per CPU second of the calling thread (the same as wall time on an idle
// machine, and steadier on a shared one).
// Run with --benchmark_repetitions=N --benchmark_report_aggregates_only=true for medians.
#include <benchmark/benchmark.h>

#include <ctime>
#include <map>

#include "detect/detector.h"
#include "detect/facedetect_cnn.h"
#include "macs.h"
#include "photo.h"

namespace {

// A frame of the given size: messi5.jpg (a crowd of small faces) stretched over it, with
// astronaut.png's face pasted at two sizes, so the decoder and NMS have work as in a real scene.
const Photo& scene(int w, int h) {
  static std::map<std::pair<int, int>, Photo> cache;
  auto& p = cache[{w, h}];
  if (p.empty()) {
    Photo messi = load_photo(DETECT_PHOTO("messi5.jpg")), astro = load_photo(DETECT_PHOTO("astronaut.png"));
    if (messi.empty() || astro.empty()) return p = canvas(w, h, 128);
    p = resized(messi, w, h);
    paste(p, resized(astro, h / 3, h / 3), w / 20, h / 10);
    paste(p, resized(astro, h / 8, h / 8), w * 3 / 4, h / 2);
  }
  return p;
}

const int kSizes[5][2] = {{320, 180}, {640, 360}, {960, 540}, {1280, 720}, {1920, 1080}};

double pass_macs(int w, int h) {
  const detect::Network* net = detect::network();
  const int s = net->stride();
  return multiply_adds(*net, net->plan((h + s - 1) / s * s, (w + s - 1) / s * s));
}

void BM_FacedetectCnn(benchmark::State& state) {
  const int w = kSizes[state.range(0)][0], h = kSizes[state.range(0)][1];
  Photo frame = scene(w, h);
  std::vector<unsigned char> buffer(kFaceDetectBufferSize);
  // Warm up: the first call sizes this thread's arena and plans.
  facedetect_cnn(buffer.data(), frame.bgr.data(), w, h, w * 3);
  int faces = 0;
  for (auto _ : state) {
    int* r = facedetect_cnn(buffer.data(), frame.bgr.data(), w, h, w * 3);
    faces = r ? *r : -1;
    benchmark::DoNotOptimize(r);
  }
  state.SetLabel(std::to_string(w) + "x" + std::to_string(h) + " " + detect::best_kernels().name);
  state.counters["faces"] = faces;
  state.counters["MAC/s"] = benchmark::Counter(pass_macs(w, h), benchmark::Counter::kIsIterationInvariantRate);
  state.counters["thread_MB"] = detect::workspace_bytes() / 1048576.0;
}
BENCHMARK(BM_FacedetectCnn)->DenseRange(0, 4)->Unit(benchmark::kMillisecond);

void run_pass(benchmark::State& state, const detect::Network& net, int h, int w) {
  detect::Plan plan = net.plan(h, w);
  detect::Arena arena;
  float* base = arena.reserve(plan.floats);
  std::fill(base, base + plan.floats, 0.1f);
  for (auto _ : state) benchmark::DoNotOptimize(net.run(plan, arena));
  state.counters["MAC/s"] = benchmark::Counter(multiply_adds(net, plan), benchmark::Counter::kIsIterationInvariantRate);
  state.counters["arena_MB"] = plan.floats * sizeof(float) / 1048576.0;
}

// One network pass over a 640 x 384 tensor with each kernel build, layers run whole or in
// row-streamed chains.
void BM_NetworkPass(benchmark::State& state) {
  const auto sets = detect::supported_kernels();
  if ((size_t)state.range(0) >= sets.size()) return state.SkipWithError("kernel build not supported here");
  const detect::KernelSet& k = *sets[state.range(0)];
  auto net = detect::load_network(detect::embedded_model(), k, state.range(1) != 0);
  run_pass(state, *net, 384, 640);
  state.SetLabel(std::string(k.name) + (state.range(1) ? " chains" : " layers"));
}
BENCHMARK(BM_NetworkPass)->ArgsProduct({{0, 1, 2, 3}, {0, 1}})->Unit(benchmark::kMillisecond);

// The same pass with the 1x1 convs in 8-bit integers (VNNI), where the CPU has them.
void BM_NetworkPassInt8(benchmark::State& state) {
  auto net = detect::load_network(detect::embedded_model(), detect::best_kernels(), state.range(0) != 0, true);
  if (!net->int8()) return state.SkipWithError("no 8-bit kernels on this CPU");
  run_pass(state, *net, 384, 640);
  state.SetLabel(std::string(net->kernels().name) + (state.range(0) ? " chains" : " layers") + " int8");
}
BENCHMARK(BM_NetworkPassInt8)->DenseRange(0, 1)->Unit(benchmark::kMillisecond);

double thread_seconds() {
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return t.tv_sec + t.tv_nsec * 1e-9;
}

// CPU time per op kind of a 640 x 384 pass, each layer run over whole tensors so that the kinds
// can be timed apart (detect_layer_profile prints every layer).
void BM_OpKinds640x384(benchmark::State& state) {
  auto net = detect::load_network(detect::embedded_model(), detect::best_kernels(), false);
  detect::Plan plan = net->plan(384, 640);
  detect::Arena arena;
  float* base = arena.reserve(plan.floats);
  std::fill(base, base + plan.floats, 0.1f);
  const char* names[] = {"conv1x1", "conv_stem", "depthwise", "maxpool", "add", "relu", "resize"};
  std::map<std::string, double> seconds;
  const auto& layers = net->graph().layers;
  for (auto _ : state) {
    for (size_t i = 0; i < layers.size(); ++i) {
      const double t0 = thread_seconds();
      net->run_layer(i, plan, base);
      const double t1 = thread_seconds();
      const auto& L = layers[i];
      const int kind = (int)L.kind;
      const std::string name = kind == 0 ? (L.kh == 1 ? names[0] : names[1]) : names[kind + 1];
      seconds[name] += t1 - t0;
    }
  }
  for (auto& [name, s] : seconds) state.counters[name + "_ms"] = 1e3 * s / state.iterations();
  state.SetLabel(std::string(net->kernels().name) + " 640x384 tensor");
}
BENCHMARK(BM_OpKinds640x384)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
