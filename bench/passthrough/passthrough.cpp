// A pass-through effect on the same SDK layer as the face effect: the baseline the frame-time
// benchmark compares against.
#include "passthrough_effect.h"
#include "plugin_info.h"

namespace ffglqs {
const PluginIdentity& ThisPlugin() {
  static const PluginIdentity id{{'O', 'V', 'P', 'T'}, "Orvel PassThru", ffgl::FF_EFFECT, 2, 1, 1, 0, "", "",
                                 [] { return static_cast<Plugin*>(new PassThroughEffect); }};
  return id;
}
}  // namespace ffglqs
