/*
 * Supplies the binary's plug-in identity, whose factory builds a probe that turns the current
 * gConfig into framework calls in its constructor, so one binary can run a different shader per
 * instance.
 */
#include "probe_effect.h"

#include "fx_base.h"
#include "plugin_info.h"

namespace fxtest {

ProbeConfig gConfig;

namespace {

class ProbeEffect : public fx::FXBase {
 public:
  ProbeEffect() {
    if (gConfig.history > 0) EnableHistory(gConfig.history);
    if (gConfig.state) EnableState();
    if (gConfig.perf) SetPerfEnvironment(*gConfig.perf);
    SetupEffect(gConfig.source, false, 0, gConfig.maskDefault);
  }
};

}  // namespace
}  // namespace fxtest

namespace ffglqs {
const PluginIdentity& ThisPlugin() {
  // Built once, on the first call; each run of the lambda allocates a new probe that its caller
  // must delete.
  static const PluginIdentity id{{'P', 'R', 'O', 'B'}, "Probe Effect", ffgl::FF_EFFECT, 2, 1, 1, 0, "", "",
                                 [] { return static_cast<Plugin*>(new fxtest::ProbeEffect); }};
  return id;
}
}  // namespace ffglqs
