// The built plug-in loaded through plugMain as a host loads it, with any number of instances, and
// the test photographs as input textures.
#pragma once
#include <memory>
#include <string>
#include <vector>

#include "ffgl_plugin.h"
#include "gl_frame.h"

namespace facetest {

// Loads build/host/glintmask.so once per test binary (GL context current).
FFGLPlugin& LoadedPlugin();

class PluginInstance {
 public:
  PluginInstance(uint32_t width, uint32_t height);
  ~PluginInstance();
  PluginInstance(const PluginInstance&) = delete;
  PluginInstance& operator=(const PluginInstance&) = delete;
  bool ok() const { return id_ != nullptr; }

  // Parameters by name (options take their entry's index); an unknown name fails the test.
  void Set(const std::string& name, float value);
  void SetText(const std::string& name, const std::string& text);
  // One frame at `seconds` of host time.
  bool Process(const ffgl::FFGLTextureStruct* input, unsigned hostFBO, double seconds);

 private:
  void* id_ = nullptr;
};

// A photograph from .cache/photos as an RGBA input texture of its own size; null when missing.
std::unique_ptr<gltest::InputTexture> PhotoTexture(const std::string& name, int* width = nullptr, int* height = nullptr);

// The photograph at half its size, centred at the bottom of a grey canvas of its full size: its
// faces lower down, with room above them for labels.
std::unique_ptr<gltest::InputTexture> HalfPhotoTexture(const std::string& name);

// Threads of this process.
int ThreadCount();

}  // namespace facetest
