// The face effect with detection switched off (no read-back, no worker hand-off, no tracking), as
// a plug-in beside the real one, so bench_frames can show what detection costs the render thread.
#include "face.h"
#include "plugin_info.h"

namespace {

class FaceWithoutDetection : public face::Face {
 protected:
  ffgl::FFResult RenderFrame(const ffgl::ProcessOpenGLStruct* pGL) override { return fx::FXBase::RenderFrame(pGL); }
};

}  // namespace

namespace ffglqs {

const PluginIdentity& ThisPlugin() {
  static const PluginIdentity id{{'O', 'V', 'G', 'N'}, "Glintmask NoDet", ffgl::FF_EFFECT, 2, 1, 1, 0, "", "",
                                 [] { return static_cast<Plugin*>(new FaceWithoutDetection); }};
  return id;
}

}  // namespace ffglqs
