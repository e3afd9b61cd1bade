// The logo's costs: decoding a 4096 x 4096 picture (header check, decode, box reduction to 2048 and
// premultiplication), and a frame at 1280 x 720 through plugMain of a branded pass-through effect
// with a screen logo against the same effect with the logo off.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "headless_gl.h"
#include "image_fixtures.h"
#include "logo_image.h"
#include "plugin_frames.h"
#include "stb_image_write.h"

namespace {

constexpr int kW = 1280, kH = 720;

// A 4096 x 4096 picture with smooth gradients, hard edges and a transparent margin: a logo-like mix
// that the PNG writer compresses as it would a real logo.
fixtures::Bytes LogoPixels(int side) {
  fixtures::Bytes px(size_t(side) * side * 4);
  for (int y = 0; y < side; ++y)
    for (int x = 0; x < side; ++x) {
      uint8_t* p = &px[(size_t(y) * side + x) * 4];
      const bool margin = x < side / 16 || y < side / 16 || x >= side - side / 16 || y >= side - side / 16;
      p[0] = uint8_t(x * 255 / side), p[1] = uint8_t(y * 255 / side), p[2] = ((x / 64 + y / 64) & 1) ? 230 : 20;
      p[3] = margin ? 0 : 255;
    }
  return px;
}

fixtures::Bytes EncodePng(int side, const fixtures::Bytes& px) {
  fixtures::Bytes out;
  stbi_write_png_to_func(
      [](void* ctx, void* data, int size) {
        auto* o = static_cast<fixtures::Bytes*>(ctx);
        o->insert(o->end(), static_cast<uint8_t*>(data), static_cast<uint8_t*>(data) + size);
      },
      &out, side, side, 4, px.data(), side * 4);
  return out;
}

void BM_DecodePng4096(benchmark::State& state) {
  static const fixtures::Bytes file = EncodePng(4096, LogoPixels(4096));
  for (auto _ : state) {
    auto image = brand::decode_logo(file.data(), file.size());
    if (!image || image->width != 2048) state.SkipWithError("decode failed");
    benchmark::DoNotOptimize(image);
  }
  state.counters["file_MiB"] = double(file.size()) / (1 << 20);
}

void BM_Reduce4096(benchmark::State& state) {
  static const fixtures::Bytes px = LogoPixels(4096);
  for (auto _ : state) benchmark::DoNotOptimize(brand::reduce_logo(px.data(), 4096, 4096));
}

std::string LogoPath() {
  static const std::string path = [] {
    std::string p = std::filesystem::temp_directory_path().string() + "/glintmask-bench-logo.png";
    fixtures::write_file(p, EncodePng(1024, LogoPixels(1024)));
    return p;
  }();
  return path;
}

// The branded pass-through showing a 1024 x 1024 logo at Logo_Size `size`, its frames alternating
// between placement `place` and "Off" so that both kinds of frame see the same machine load. The
// manual time is the frame with the logo; the counters give both means and their difference.
void LogoAgainstOff(benchmark::State& state, const char* place, float size) {
  benchframes::PluginFrames frames(GLINTMASK_BINARY_DIR "/bench/brand/glintmask_branded_passthrough.so", kW, kH);
  if (!frames.ok()) {
    state.SkipWithError(frames.error().c_str());
    return;
  }
  FFGLPlugin& plugin = frames.plugin();
  uint32_t placeIndex = 0;
  float shown = -1, off = -1;
  for (const ParamInfo& p : plugin.params()) {
    if (p.name == "Logo") plugin.set_text(p.index, LogoPath());
    if (p.name == "Logo_Size") plugin.set_float(p.index, size);
    if (p.name != "Logo_Place") continue;
    placeIndex = p.index;
    for (const ParamElement& e : p.elements) {
      if (e.name == place) shown = e.value;
      if (e.name == "Off") off = e.value;
    }
  }
  if (shown < 0 || off < 0) {
    state.SkipWithError("no Logo_Place option of that name");
    return;
  }
  plugin.set_float(placeIndex, shown);
  for (int i = 0; i < 3; ++i) frames.Frame();  // warm up: programs, targets, the logo
  double withLogo = 0, without = 0;
  for (auto _ : state) {
    plugin.set_float(placeIndex, shown);
    const double s = frames.Frame();
    state.SetIterationTime(s);
    withLogo += s;
    plugin.set_float(placeIndex, off);
    without += frames.Frame();
  }
  const double n = double(state.iterations());
  state.counters["logo_ms"] = withLogo * 1000 / n;
  state.counters["off_ms"] = without * 1000 / n;
  state.counters["overlay_ms"] = (withLogo - without) * 1000 / n;
}

void BM_FrameLogoTopRight(benchmark::State& state) { LogoAgainstOff(state, "Top Right", 1.f); }
void BM_FrameLogoCenterSize4(benchmark::State& state) { LogoAgainstOff(state, "Center", 4.f); }

BENCHMARK(BM_DecodePng4096)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_Reduce4096)->Unit(benchmark::kMillisecond)->MinTime(1.0);
BENCHMARK(BM_FrameLogoTopRight)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(4.0);
BENCHMARK(BM_FrameLogoCenterSize4)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(4.0);

}  // namespace

int main(int argc, char** argv) {
  if (!benchframes::RunBenchmarksWithGL(argc, argv)) return 1;
  return 0;
}
