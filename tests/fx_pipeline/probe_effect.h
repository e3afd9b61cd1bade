// A small effect on the framework whose shader shows what the framework hands it (mask field, echo
// history, render size), created in-process through the plug-in dispatcher.
#pragma once
#include <string>

#include "fx_base.h"
#include "plugin_info.h"

namespace fxtest {

struct ProbeConfig {
  std::string source;  // effect fragment text
  int history = 0;     // EnableHistory count (0: none)
  int maskDefault = 0;
  bool state = false;  // EnableState
};
// Used by the next instantiation.
extern ProbeConfig gConfig;

class Instance {
 public:
  Instance(int width, int height);
  ~Instance();
  Instance(const Instance&) = delete;
  Instance& operator=(const Instance&) = delete;
  bool ok() const { return id_ != nullptr; }
  void Set(const std::string& name, float value);
  void SetTime(double seconds);
  bool Process(ffgl::FFGLTextureStruct* input, unsigned hostFBO);

 private:
  void* id_ = nullptr;
};

}  // namespace fxtest
