// The plug-in the host sees: "OVGM" / "Orvel Glintmask", an effect, the release's major.minor version
// (1.0), one Face per instance.
#include "face.h"
#include "glintmask_version.h"
#include "plugin_info.h"

namespace ffglqs {

const PluginIdentity& ThisPlugin() {
  static const PluginIdentity id{{'O', 'V', 'G', 'M'}, "Orvel Glintmask", ffgl::FF_EFFECT, 2, 1,
                                 GLINTMASK_VERSION_MAJOR, GLINTMASK_VERSION_MINOR, "", "",
                                 [] { return static_cast<Plugin*>(new face::Face); }};
  return id;
}

}  // namespace ffglqs
