/*
 * Drives the plug-in by sending FFGL codes to its dispatcher, with each argument packed into an
 * FFMixed. The constructor's call yields the instance id that the later calls pass along. Check
 * ok() before using parameters, because the name lookup dereferences that id.
 */
#include "in_process_plugin.h"

#include <cstring>
#include <stdexcept>

#include "plugin.h"
#include "plugin_info.h"

namespace testsupport {

namespace {
ffgl::FFMixed Call(uint32_t code, const void* input, void* id) {
  ffgl::FFMixed m{};
  m.PointerValue = const_cast<void*>(input);
  return ffglqs::PlugMain(code, m, id);
}
}  // namespace

InProcessInstance::InProcessInstance(int width, int height) {
  ffgl::FFGLViewportStruct vp{0, 0, uint32_t(width), uint32_t(height)};
  void* r = Call(ffgl::FF_INSTANTIATE_GL, &vp, nullptr).PointerValue;
  // A failed instantiation is stored as null, which also keeps the destructor from releasing it.
  id_ = ffgl::is_fail_pointer(r) ? nullptr : r;
}

InProcessInstance::~InProcessInstance() {
  if (id_) Call(ffgl::FF_DEINSTANTIATE_GL, nullptr, id_);
}

uint32_t InProcessInstance::Index(const std::string& name) const {
  auto* plugin = static_cast<ffglqs::Plugin*>(id_);
  for (size_t i = 0; i < plugin->GetParamCount(); ++i)
    if (plugin->GetParam(i)->GetName() == name) return uint32_t(i);
  throw std::invalid_argument("no parameter " + name);
}

void InProcessInstance::Set(const std::string& name, float value) {
  ffgl::SetParameterStruct s{Index(name), {}};
  // The float travels as its bit pattern in the integer field: 1.0f arrives as 0x3F800000, not as
  // 1.
  std::memcpy(&s.NewParameterValue.UIntValue, &value, sizeof value);
  Call(ffgl::FF_SET_PARAMETER, &s, id_);
}

void InProcessInstance::SetText(const std::string& name, const std::string& text) {
  ffgl::SetParameterStruct s{Index(name), {}};
  s.NewParameterValue.PointerValue = const_cast<char*>(text.c_str());
  Call(ffgl::FF_SET_PARAMETER, &s, id_);
}

void InProcessInstance::SetTime(double seconds) { Call(ffgl::FF_SET_TIME, &seconds, id_); }

bool InProcessInstance::Process(ffgl::FFGLTextureStruct* input, unsigned hostFBO) {
  // The address of the local pointer serves as a one-entry texture array, valid only during this
  // call.
  ffgl::ProcessOpenGLStruct gl{input ? 1u : 0u, input ? &input : nullptr, hostFBO};
  return Call(ffgl::FF_PROCESS_OPENGL, &gl, id_).UIntValue == ffgl::FF_SUCCESS;
}

}  // namespace testsupport
