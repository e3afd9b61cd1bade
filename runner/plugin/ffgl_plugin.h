// Host side of the FFGL 2.x binary interface: loads an effect plug-in with dlopen, talks to it only
// through plugMain (and SetLogCallback when exported), and reads what a host learns about it.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "sdk/ffgl_abi.h"

// One option entry: its name (35) and the value the host sends to select it (36).
struct ParamElement {
  std::string name;
  float value = 0;
};

// Everything the host learns about one parameter.
struct ParamInfo {
  uint32_t index = 0;
  std::string name;          // 5: the serialisation key
  std::string display_name;  // 51 (needs an instance); empty = use the name
  uint32_t type = ffgl::FF_TYPE_STANDARD;
  uint32_t usage = 0;
  bool visible = true;
  float default_value = 0;              // float kinds
  std::string default_text;             // text and file kinds
  float min = 0, max = 1;               // 41
  std::vector<ParamElement> elements;   // option entries
  std::vector<uint32_t> separators;     // option entries a separator goes before
  std::vector<std::string> extensions;  // file kind
  std::string group;                    // 50; empty = ungrouped

  bool is_text() const { return type == ffgl::FF_TYPE_TEXT || type == ffgl::FF_TYPE_FILE; }
  // The name the host shows: the display name, else the name.
  const std::string& shown_name() const { return display_name.empty() ? name : display_name; }
};

struct PluginInfo {
  uint32_t api_major = 0, api_minor = 0;
  std::string id;    // 4 characters
  std::string name;  // up to 16 characters
  uint32_t type = 0;
  uint32_t version_major = 0, version_minor = 0;
  std::string description, about, short_name;
  bool caps_set_time = false, caps_top_left = false;
  uint32_t min_inputs = 0, max_inputs = 0;
  uint32_t thumbnail_width = 0, thumbnail_height = 0;
};

const char* param_type_name(uint32_t type);

// A loaded plug-in library. Every call goes through plugMain; failures leave a one-line reason in
// error(). The destructor deinstantiates a live instance (its GL context must be current), then
// deinitialises and unloads.
class FFGLPlugin {
 public:
  FFGLPlugin() = default;
  FFGLPlugin(const FFGLPlugin&) = delete;
  FFGLPlugin& operator=(const FFGLPlugin&) = delete;
  ~FFGLPlugin();

  // dlopen(RTLD_NOW | RTLD_LOCAL), resolve plugMain, hand SetLogCallback our logger when exported.
  bool load(const std::string& path);
  // 0, then 34, 13, caps, 33, thumbnail size; rejects API major < 2 and anything but an effect.
  bool initialise();
  // 4 and per parameter 5, 15, 6, 41, 32, 45, 50 (+ option entries, separators, file extensions).
  bool query_params();
  // 18 with the output viewport (GL context current, default state), then host info, sample
  // rate and the display names (51).
  bool instantiate(uint32_t width, uint32_t height);
  bool deinstantiate();  // 19
  void unload();         // 19 if needed, 2, dlclose

  bool set_float(uint32_t index, float value);
  bool set_text(uint32_t index, const std::string& text);
  bool set_time(double seconds);
  bool set_beat(float bpm, float bar_phase);
  bool process(const ffgl::FFGLTextureStruct* input, uint32_t host_fbo);  // 17
  // 46, two-phase; returns the pending events (they are cleared in the plug-in).
  std::vector<ffgl::ParamEventStruct> take_events();

  const PluginInfo& info() const { return info_; }
  const std::vector<ParamInfo>& params() const { return params_; }
  bool instantiated() const { return instance_ != nullptr; }
  const std::string& error() const { return error_; }

  ffgl::FFMixed call(uint32_t code, ffgl::FFMixed input, void* instance) const;
  ffgl::FFMixed call(uint32_t code, uint32_t input = 0) const;
  ffgl::FFMixed call_instance(uint32_t code, const void* input) const;

 private:
  bool fail(std::string message);

  void* library_ = nullptr;
  ffgl::PlugMainFn plug_main_ = nullptr;
  bool initialised_ = false;
  void* instance_ = nullptr;
  PluginInfo info_;
  std::vector<ParamInfo> params_;
  std::string error_;
};
