// Text rendering costs: a typical 12-character label line from a cold and from a warm glyph cache,
// the pixel font's line, and one label atlas row update (render + upload) on the GL context.
#include <GL/glew.h>
#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>

#include "headless_gl.h"
#include "text/font_registry.h"
#include "text/label_atlas.h"
#include "text/outline_font.h"
#include "text/pixel_font.h"

namespace {

constexpr const char* kLabel = "ID 3F2A  97%";  // 12 characters, as a face label
constexpr int kPixelHeight = 39;                // outline height of a 48-texel atlas row

const text::FontEntry& font(size_t i) { return text::font_registry().entry(i); }

void BM_OutlineLineCold(benchmark::State& state) {
  const text::FontEntry& f = font(size_t(state.range(0)));
  text::load_font(f);  // fonts are parsed once per process; glyphs are what a cold line pays for
  for (auto _ : state) {
    state.PauseTiming();
    text::clear_glyph_cache();
    state.ResumeTiming();
    text::LineBitmap line;
    benchmark::DoNotOptimize(text::render_outline_line(f, kLabel, kPixelHeight, line));
  }
  state.SetLabel(f.name);
}
BENCHMARK(BM_OutlineLineCold)->Arg(6)->Arg(1)->Arg(4)->Unit(benchmark::kMicrosecond);

void BM_OutlineLineWarm(benchmark::State& state) {
  const text::FontEntry& f = font(size_t(state.range(0)));
  text::LineBitmap line;
  text::render_outline_line(f, kLabel, kPixelHeight, line);
  for (auto _ : state) benchmark::DoNotOptimize(text::render_outline_line(f, kLabel, kPixelHeight, line));
  state.SetLabel(f.name);
}
BENCHMARK(BM_OutlineLineWarm)->Arg(6)->Arg(1)->Arg(4)->Unit(benchmark::kMicrosecond);

void BM_PixelLine(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(text::render_pixel_line(kLabel, 64));
}
BENCHMARK(BM_PixelLine)->Unit(benchmark::kMicrosecond);

struct GlContext {
  HeadlessGL gl;
  bool ok = gl.create(4, 1) && load_gl_entry_points();
};
GlContext& gl_context() {
  static GlContext c;
  return c;
}

// One changed row of the face label atlas: render the line and upload 1024 x 48 texels. The text
// alternates so every iteration re-renders; glyphs come from the warm cache, as in a running show.
void BM_AtlasRowUpdate(benchmark::State& state) {
  if (!gl_context().ok) {
    state.SkipWithError("no GL context");
    return;
  }
  text::LabelAtlas atlas;
  atlas.ensure(1024, 48, 24);
  const std::string texts[2] = {kLabel, "ID 3F2B  96%"};
  int k = 0;
  for (auto _ : state) benchmark::DoNotOptimize(atlas.draw_row(0, font(6), texts[k++ & 1]));
  glFinish();
  atlas.release();
}
BENCHMARK(BM_AtlasRowUpdate)->Unit(benchmark::kMicrosecond);

// The steady state: an unchanged label costs one key comparison.
void BM_AtlasRowUnchanged(benchmark::State& state) {
  if (!gl_context().ok) {
    state.SkipWithError("no GL context");
    return;
  }
  text::LabelAtlas atlas;
  atlas.ensure(1024, 48, 24);
  atlas.draw_row(0, font(6), kLabel);
  for (auto _ : state) benchmark::DoNotOptimize(atlas.draw_row(0, font(6), kLabel));
  atlas.release();
}
BENCHMARK(BM_AtlasRowUnchanged)->Unit(benchmark::kNanosecond);

}  // namespace

BENCHMARK_MAIN();
