/*
 * Renders the face effect unchanged and copies its tracks into one vector shared by all instances.
 */
#include "traced_face.h"

#include "face.h"
#include "plugin_info.h"

namespace tracking {

namespace {

std::vector<face::FaceTrack> gTracks;

class TracedFace : public face::Face {
 protected:
  ffgl::FFResult RenderFrame(const ffgl::ProcessOpenGLStruct* pGL) override {
    const ffgl::FFResult r = Face::RenderFrame(pGL);
    // Runs after the base render, and also when that returns an error.
    gTracks = Tracks();
    return r;
  }
};

}  // namespace

// The reference stays valid, but its contents change with the next render.
const std::vector<face::FaceTrack>& LastTracks() { return gTracks; }

}  // namespace tracking

namespace ffglqs {

const PluginIdentity& ThisPlugin() {
  static const PluginIdentity id{{'O', 'V', 'G', 'T'}, "Glintmask Traced", ffgl::FF_EFFECT, 2, 1, 1, 0, "", "",
                                 [] { return static_cast<Plugin*>(new tracking::TracedFace); }};
  return id;
}

}  // namespace ffglqs
