// A pass-through effect on the same SDK layer as the face effect: the baseline the frame-time
// benchmark compares against.
#include "plugin.h"
#include "plugin_info.h"
#include "shaders_embedded.h"

namespace {

class PassThrough : public ffglqs::Effect {
 public:
  PassThrough() { SetFragmentShader(std::string(shaders::file("passthrough.glsl"))); }
};

}  // namespace

namespace ffglqs {
const PluginIdentity& ThisPlugin() {
  static const PluginIdentity id{{'O', 'V', 'P', 'T'}, "Orvel PassThru", ffgl::FF_EFFECT, 2, 1, 1, 0, "", "",
                                 [] { return static_cast<Plugin*>(new PassThrough); }};
  return id;
}
}  // namespace ffglqs
