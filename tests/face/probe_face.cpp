#include "probe_face.h"

#include <cstring>

#include "face.h"
#include "plugin_info.h"

namespace facetest {

std::vector<FaceRecord> gFaces;
int gFaceCount = -1;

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
    glUniform1i(glGetUniformLocation(p, "faceCount"), gFaceCount >= 0 ? gFaceCount : n);
  }
};

}  // namespace
}  // namespace facetest

namespace ffglqs {
const PluginIdentity& ThisPlugin() {
  static const PluginIdentity id{{'T', 'E', 'S', 'T'}, "Probe Face", ffgl::FF_EFFECT, 2, 1, 1, 0, "", "",
                                 [] { return static_cast<Plugin*>(new facetest::ProbeFace); }};
  return id;
}
}  // namespace ffglqs
