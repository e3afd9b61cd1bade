#include "probe_face.h"

#include <cstring>
#include <stdexcept>

namespace facetest {

std::vector<FaceRecord> gFaces;

namespace {

class ProbeFace : public face::Face {
 protected:
  void BeforeMainDraw() override {
    Face::BeforeMainDraw();
    std::vector<float> box(face::kMaxFaces * 4), info(box.size()), eyes(box.size()), nm(box.size());
    int n = 0;
    for (const FaceRecord& f : gFaces) {
      if (n == face::kMaxFaces) break;
      std::memcpy(&box[4 * n], f.box, sizeof f.box);
      std::memcpy(&info[4 * n], f.info, sizeof f.info);
      std::memcpy(&eyes[4 * n], f.eyes, sizeof f.eyes);
      std::memcpy(&nm[4 * n], f.nm, sizeof f.nm);
      ++n;
    }
    GLuint p = mainShader_.GetGLID();
    glUniform4fv(glGetUniformLocation(p, "faceBox"), face::kMaxFaces, box.data());
    glUniform4fv(glGetUniformLocation(p, "faceInfo"), face::kMaxFaces, info.data());
    glUniform4fv(glGetUniformLocation(p, "faceEyes"), face::kMaxFaces, eyes.data());
    glUniform4fv(glGetUniformLocation(p, "faceNM"), face::kMaxFaces, nm.data());
    glUniform1i(glGetUniformLocation(p, "faceCount"), n);
  }
};

ffgl::FFMixed Call(uint32_t code, ffgl::FFMixed in, void* id) { return ffglqs::PlugMain(code, in, id); }
ffgl::FFMixed Ptr(const void* p) {
  ffgl::FFMixed m{};
  m.PointerValue = const_cast<void*>(p);
  return m;
}

}  // namespace

Instance::Instance(int width, int height) {
  ffgl::FFGLViewportStruct vp{0, 0, uint32_t(width), uint32_t(height)};
  void* r = Call(ffgl::FF_INSTANTIATE_GL, Ptr(&vp), nullptr).PointerValue;
  id_ = ffgl::is_fail_pointer(r) ? nullptr : r;
}

Instance::~Instance() {
  if (id_) Call(ffgl::FF_DEINSTANTIATE_GL, Ptr(nullptr), id_);
}

int Instance::Index(const std::string& name) const {
  auto* plugin = static_cast<ffglqs::Plugin*>(id_);
  for (size_t i = 0; i < plugin->GetParamCount(); ++i)
    if (plugin->GetParam(i)->GetName() == name) return int(i);
  throw std::invalid_argument("no parameter " + name);
}

void Instance::Set(const std::string& name, float value) {
  ffgl::SetParameterStruct s{uint32_t(Index(name)), {}};
  std::memcpy(&s.NewParameterValue.UIntValue, &value, 4);
  Call(ffgl::FF_SET_PARAMETER, Ptr(&s), id_);
}

void Instance::SetText(const std::string& name, const std::string& text) {
  ffgl::SetParameterStruct s{uint32_t(Index(name)), {}};
  s.NewParameterValue.PointerValue = const_cast<char*>(text.c_str());
  Call(ffgl::FF_SET_PARAMETER, Ptr(&s), id_);
}

void Instance::SetTime(double seconds) { Call(ffgl::FF_SET_TIME, Ptr(&seconds), id_); }

bool Instance::Process(ffgl::FFGLTextureStruct* input, unsigned hostFBO) {
  ffgl::ProcessOpenGLStruct gl{input ? 1u : 0u, input ? &input : nullptr, hostFBO};
  return Call(ffgl::FF_PROCESS_OPENGL, Ptr(&gl), id_).UIntValue == ffgl::FF_SUCCESS;
}

}  // namespace facetest

namespace ffglqs {
const PluginIdentity& ThisPlugin() {
  static const PluginIdentity id{{'T', 'E', 'S', 'T'}, "Probe Face", ffgl::FF_EFFECT, 2, 1, 1, 0, "", "",
                                 [] { return static_cast<Plugin*>(new facetest::ProbeFace); }};
  return id;
}
}  // namespace ffglqs
