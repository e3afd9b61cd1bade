/*
 * Before each main draw the probe runs the base class's step, then overwrites the face arrays from
 * gFaces and uploads them, so the injected values replace any set there. Both globals are read
 * anew each time, so tests set them before drawing. ThisPlugin supplies the factory that creates
 * the probe.
 */
#include "probe_face.h"

#include <algorithm>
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
    face::FaceArrays& a = Arrays();
    int n = 0;
    for (const FaceRecord& f : gFaces) {
      // Records past kMaxFaces are dropped, keeping the copies inside the arrays.
      if (n == face::kMaxFaces) break;
      std::memcpy(&a.box[4 * n], f.box, sizeof f.box);
      std::memcpy(&a.info[4 * n], f.info, sizeof f.info);
      std::memcpy(&a.eyes[4 * n], f.eyes, sizeof f.eyes);
      std::memcpy(&a.noseMouth[4 * n], f.nm, sizeof f.nm);
      ++n;
    }
    // Zero the unused slots, or faces from an earlier, longer list would stay in them.
    for (int j = n; j < face::kMaxFaces; ++j)
      for (float* v : {a.box, a.info, a.eyes, a.noseMouth}) std::fill_n(v + 4 * j, 4, 0.f);
    // An override changes only the count: with two records and gFaceCount 0, both are uploaded but
    // faceCount is 0.
    a.count = gFaceCount >= 0 ? gFaceCount : n;
    // glUniform calls write to the program in use, so mainShader_ must already be bound here.
    GLuint p = mainShader_.GetGLID();
    glUniform4fv(glGetUniformLocation(p, "faceBox"), face::kMaxFaces, a.box);
    glUniform4fv(glGetUniformLocation(p, "faceInfo"), face::kMaxFaces, a.info);
    glUniform4fv(glGetUniformLocation(p, "faceEyes"), face::kMaxFaces, a.eyes);
    glUniform4fv(glGetUniformLocation(p, "faceNM"), face::kMaxFaces, a.noseMouth);
    glUniform1i(glGetUniformLocation(p, "faceCount"), a.count);
    BindFaceTiles();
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
