#include "plugin_frames.h"

#include <chrono>
#include <vector>

#include "gl_frame.h"

namespace benchframes {

namespace {
std::vector<gltest::Rgba8> TestPicture(int w, int h) {
  std::vector<gltest::Rgba8> px(size_t(w) * h);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x)
      px[size_t(y) * w + x] = {uint8_t(x * 255 / w), uint8_t(y * 255 / h), uint8_t((x ^ y) & 255), 255};
  return px;
}
}  // namespace

double TimeFrames(benchmark::State& state, const std::string& pluginPath, int width, int height,
                  const std::function<void(FFGLPlugin&)>& configure) {
  FFGLPlugin plugin;
  if (!plugin.load(pluginPath) || !plugin.initialise() || !plugin.query_params()) {
    state.SkipWithError(plugin.error().c_str());
    return -1;
  }
  gltest::OutputTarget out(width, height);
  gltest::InputTexture in(width, height, TestPicture(width, height));
  out.Bind();
  if (!plugin.instantiate(uint32_t(width), uint32_t(height))) {
    state.SkipWithError(plugin.error().c_str());
    return -1;
  }
  configure(plugin);
  double t = 0;
  for (int i = 0; i < 3; ++i) {  // warm up: programs, targets, files
    plugin.set_time(t += 1.0 / 60);
    out.Bind();
    plugin.process(in.desc(), out.fbo());
  }
  glFinish();
  double total = 0;
  for (auto _ : state) {
    auto start = std::chrono::steady_clock::now();
    plugin.set_time(t += 1.0 / 60);
    out.Bind();
    plugin.process(in.desc(), out.fbo());
    glFinish();  // llvmpipe renders asynchronously: count the whole frame
    double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    state.SetIterationTime(s);
    total += s;
  }
  plugin.deinstantiate();
  return total * 1000.0 / double(state.iterations());
}

}  // namespace benchframes
