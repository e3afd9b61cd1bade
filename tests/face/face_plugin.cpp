/*
 * Drives the built plug-in through its single entry point, packing each request into an FFMixed as
 * a host would. The library is loaded on first use and shared by every instance, while an instance
 * holds just the handle that its later calls pass back. Parameters are found by name in the loaded
 * list, and a frame sends its time before it draws. The photo helpers turn image files into
 * bottom-up textures for those frames.
 */
#include "face_plugin.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <stb_image.h>

namespace facetest {

FFGLPlugin& LoadedPlugin() {
  static FFGLPlugin* plugin = [] {
    // The static initialiser runs once, so later calls return the same plug-in; && stops at the
    // first step that fails.
    auto* p = new FFGLPlugin;  // lives until the process ends, like a host's plug-in list
    bool ok = p->load(GLINTMASK_PLUGIN_PATH) && p->initialise() && p->query_params();
    EXPECT_TRUE(ok) << p->error();
    return p;
  }();
  return *plugin;
}

namespace {
uint32_t IndexOf(const std::string& name) {
  for (const ParamInfo& p : LoadedPlugin().params())
    if (p.name == name) return p.index;
  // ADD_FAILURE marks the test failed without leaving it, so a value must still be returned.
  ADD_FAILURE() << "no parameter " << name;
  return 0;
}
}  // namespace

PluginInstance::PluginInstance(uint32_t width, uint32_t height) {
  ffgl::FFGLViewportStruct viewport{0, 0, width, height};
  ffgl::FFMixed in{};
  in.PointerValue = &viewport;
  void* r = LoadedPlugin().call(ffgl::FF_INSTANTIATE_GL, in, nullptr).PointerValue;
  // A failed instantiation is kept as null, which ok() reports and the destructor skips.
  id_ = ffgl::is_fail_pointer(r) ? nullptr : r;
}

PluginInstance::~PluginInstance() {
  if (id_) LoadedPlugin().call(ffgl::FF_DEINSTANTIATE_GL, ffgl::FFMixed{}, id_);
}

void PluginInstance::Set(const std::string& name, float value) {
  ffgl::SetParameterStruct s{};
  s.ParameterNumber = IndexOf(name);
  // The float's bits are copied, not converted: 1.0f travels as 0x3F800000, not as the integer 1.
  std::memcpy(&s.NewParameterValue.UIntValue, &value, sizeof value);
  ffgl::FFMixed in{};
  in.PointerValue = &s;
  LoadedPlugin().call(ffgl::FF_SET_PARAMETER, in, id_);
}

void PluginInstance::SetText(const std::string& name, const std::string& text) {
  ffgl::SetParameterStruct s{};
  s.ParameterNumber = IndexOf(name);
  s.NewParameterValue.PointerValue = const_cast<char*>(text.c_str());
  ffgl::FFMixed in{};
  in.PointerValue = &s;
  LoadedPlugin().call(ffgl::FF_SET_PARAMETER, in, id_);
}

bool PluginInstance::Process(const ffgl::FFGLTextureStruct* input, unsigned hostFBO, double seconds) {
  ffgl::FFMixed in{};
  in.PointerValue = &seconds;
  LoadedPlugin().call(ffgl::FF_SET_TIME, in, id_);
  ffgl::FFGLTextureStruct* inputs[1] = {const_cast<ffgl::FFGLTextureStruct*>(input)};
  // A null input becomes a frame with zero textures, not one null texture.
  ffgl::ProcessOpenGLStruct frame{input ? 1u : 0u, input ? inputs : nullptr, hostFBO};
  in.PointerValue = &frame;
  return LoadedPlugin().call(ffgl::FF_PROCESS_OPENGL, in, id_).UIntValue == ffgl::FF_SUCCESS;
}

namespace {
// Rows bottom-up, as a texture holds them.
std::vector<gltest::Rgba8> LoadPhoto(const std::string& name, int& w, int& h) {
  int channels = 0;
  unsigned char* data = stbi_load((std::string(GLINTMASK_SOURCE_DIR "/.cache/photos/") + name).c_str(), &w, &h,
                                  &channels, 4);
  if (!data) return {};
  std::vector<gltest::Rgba8> px(size_t(w) * size_t(h));
  // stb_image gives the top row first, so row 0 goes to h - 1.
  for (int y = 0; y < h; ++y)
    std::memcpy(&px[size_t(h - 1 - y) * size_t(w)], data + size_t(y) * size_t(w) * 4, size_t(w) * 4);
  stbi_image_free(data);
  return px;
}
}  // namespace

std::unique_ptr<gltest::InputTexture> PhotoTexture(const std::string& name, int* width, int* height) {
  int w = 0, h = 0;
  std::vector<gltest::Rgba8> px = LoadPhoto(name, w, h);
  if (px.empty()) return nullptr;
  if (width) *width = w;
  if (height) *height = h;
  return std::make_unique<gltest::InputTexture>(w, h, px);
}

std::unique_ptr<gltest::InputTexture> HalfPhotoTexture(const std::string& name) {
  int w = 0, h = 0;
  std::vector<gltest::Rgba8> px = LoadPhoto(name, w, h);
  if (px.empty()) return nullptr;
  std::vector<gltest::Rgba8> canvas(px.size(), gltest::Rgba8{128, 128, 128, 255});
  // Takes every second pixel both ways; with w = 512 the copy fills columns 128 to 383.
  for (int y = 0; y < h / 2; ++y)
    for (int x = 0; x < w / 2; ++x) canvas[size_t(y) * w + size_t(x + w / 4)] = px[size_t(2 * y) * w + size_t(2 * x)];
  return std::make_unique<gltest::InputTexture>(w, h, canvas);
}

int ThreadCount() {
  int n = 0;
  // Linux keeps one entry here per live thread.
  for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator("/proc/self/task")) ++n;
  return n;
}

}  // namespace facetest
