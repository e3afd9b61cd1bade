// The cost of the voting passes next to the single library pass: facedetect_cnn and
// facedetect_cnn_vote per call on one thread, at Detection sizes, over a crowd frame (messi5.jpg
// stretched to the size). "passes_MAC" is the multiply-adds of the passes run.
// Run with --benchmark_repetitions=N --benchmark_report_aggregates_only=true for medians.
#include <benchmark/benchmark.h>

#include <map>
#include <string>

#include "detect/detector.h"
#include "detect/facedetect_cnn.h"
#include "macs.h"
#include "photo.h"

namespace {

const int kSizes[4][2] = {{320, 180}, {640, 360}, {1280, 720}, {1920, 1080}};

const Photo& crowd(int w, int h) {
  static std::map<std::pair<int, int>, Photo> cache;
  Photo& p = cache[{w, h}];
  if (p.empty()) {
    const Photo messi = load_photo(DETECT_PHOTO("messi5.jpg"));
    p = messi.empty() ? canvas(w, h, 128) : resized(messi, w, h);
  }
  return p;
}

double macs(detect::Model model, int w, int h) {
  const detect::Network* net = detect::network(model);
  const int s = net->stride();
  return multiply_adds(*net, net->plan((h + s - 1) / s * s, (w + s - 1) / s * s));
}

void BM_Detect(benchmark::State& state) {
  const int w = kSizes[state.range(0)][0], h = kSizes[state.range(0)][1];
  const bool vote = state.range(1) != 0;
  const auto detect = vote ? facedetect_cnn_vote : facedetect_cnn;
  const Photo& frame = crowd(w, h);
  unsigned char* bgr = const_cast<unsigned char*>(frame.bgr.data());
  std::vector<unsigned char> buffer(kFaceDetectBufferSize);
  detect(buffer.data(), bgr, w, h, w * 3);   // warm-up: networks, plans, arena
  int faces = 0;
  for (auto _ : state) {
    int* r = detect(buffer.data(), bgr, w, h, w * 3);
    faces = *r;
    benchmark::DoNotOptimize(r);
  }
  const double s = macs(detect::Model::yunet_s, w, h), n = macs(detect::Model::yunet_n, w, h);
  state.SetLabel(std::to_string(w) + "x" + std::to_string(h) + (vote ? " vote" : " library") + " " + detect::best_kernels().name);
  state.counters["faces"] = faces;
  state.counters["passes_MAC"] = vote ? 2 * s + n : s;
  state.counters["thread_MB"] = detect::workspace_bytes() / 1048576.0;
}
BENCHMARK(BM_Detect)->ArgsProduct({{0, 1, 2, 3}, {0, 1}})->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
