#include "probe_effect.h"

#include <cstring>
#include <stdexcept>

namespace fxtest {

ProbeConfig gConfig;

namespace {

class ProbeEffect : public fx::FXBase {
 public:
  ProbeEffect() {
    if (gConfig.history > 0) EnableHistory(gConfig.history);
    if (gConfig.state) EnableState();
    SetupEffect(gConfig.source, false, 0, gConfig.maskDefault);
  }
};

ffgl::FFMixed Call(uint32_t code, const void* p, void* id) {
  ffgl::FFMixed m{};
  m.PointerValue = const_cast<void*>(p);
  return ffglqs::PlugMain(code, m, id);
}

}  // namespace

Instance::Instance(int width, int height) {
  ffgl::FFGLViewportStruct vp{0, 0, uint32_t(width), uint32_t(height)};
  void* r = Call(ffgl::FF_INSTANTIATE_GL, &vp, nullptr).PointerValue;
  id_ = ffgl::is_fail_pointer(r) ? nullptr : r;
}

Instance::~Instance() {
  if (id_) Call(ffgl::FF_DEINSTANTIATE_GL, nullptr, id_);
}

void Instance::Set(const std::string& name, float value) {
  auto* plugin = static_cast<ffglqs::Plugin*>(id_);
  for (size_t i = 0; i < plugin->GetParamCount(); ++i)
    if (plugin->GetParam(i)->GetName() == name) {
      ffgl::SetParameterStruct s{uint32_t(i), {}};
      std::memcpy(&s.NewParameterValue.UIntValue, &value, 4);
      Call(ffgl::FF_SET_PARAMETER, &s, id_);
      return;
    }
  throw std::invalid_argument("no parameter " + name);
}

void Instance::SetTime(double seconds) { Call(ffgl::FF_SET_TIME, &seconds, id_); }

bool Instance::Process(ffgl::FFGLTextureStruct* input, unsigned hostFBO) {
  ffgl::ProcessOpenGLStruct gl{input ? 1u : 0u, input ? &input : nullptr, hostFBO};
  return Call(ffgl::FF_PROCESS_OPENGL, &gl, id_).UIntValue == ffgl::FF_SUCCESS;
}

}  // namespace fxtest

namespace ffglqs {
const PluginIdentity& ThisPlugin() {
  static const PluginIdentity id{{'P', 'R', 'O', 'B'}, "Probe Effect", ffgl::FF_EFFECT, 2, 1, 1, 0, "", "",
                                 [] { return static_cast<Plugin*>(new fxtest::ProbeEffect); }};
  return id;
}
}  // namespace ffglqs
