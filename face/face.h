// The face effect: finds faces, follows them and draws one of eleven overlay styles over them.
#pragma once
#include <string>
#include <vector>

#include "branded.h"
#include "card_layout.h"
#include "detection_exchange.h"
#include "detection_worker.h"
#include "face_labels.h"
#include "face_styles.h"
#include "face_tracker.h"
#include "face_tiles.h"
#include "face_uniforms.h"
#include "frame_readback.h"
#include "fx_base.h"
#include "look_programs.h"
#include "render_target.h"
#include "text/label_atlas.h"

namespace face {

class Face : public brand::Branded<fx::FXBase> {
  using Base = brand::Branded<fx::FXBase>;

 public:
  Face();
  ~Face() override;

  // The framework's programs, every look's with each set of wrapper switches it can be built with
  // (full and faceless), Eye Clone's tile lists and the read-back copy.
  std::vector<ffglqs::ProgramText> Programs() const override;

 protected:
  ffgl::FFResult GLInit() override;
  ffgl::FFResult RenderFrame(const ffgl::ProcessOpenGLStruct* pGL) override;
  void GLRelease() override;
  void PreRender() override;
  void BeforeMainDraw() override;
  void DrawMain(const ffglex::ScreenQuad& quad) override;
  void AfterMainDraw() override;
  void CollectBrandLines(std::vector<std::string>&) override {}
  // The tracks drawn this frame, in creation order.
  const std::vector<FaceTrack>& Tracks() const { return tracker_.tracks; }
  // This frame's face records as uploaded by BeforeMainDraw.
  FaceArrays& Arrays() { return arrays_; }
  // Lists the faces each tile of the main pass can show from Arrays() and binds the list for the
  // main program (after BeforeMainDraw's upload).
  void BindFaceTiles();
  ReachSettings ReachFromParams() const;
  // Draws Eye Clone's tile lists for the main pass `pass` (viewport x, y, w, h); their texture, or 0.
  GLuint DrawCloneTiles(const GLint pass[4], const PassGeometry& geometry);

 private:
  int OptionValue(const char* name) const;
  // The text of a look's program: with the wrapper's switches given, faceless or not.
  LookPrograms::FragmentText LookText() const;
  // Builds this frame's labels; true when they were drawn into the atlas (bound to unit 7).
  bool DrawLabels(FaceArrays& arrays, const std::vector<std::string>& labels);

  DetectionExchange exchange_;
  DetectionWorker worker_{exchange_};
  FrameReadback readback_;
  FaceTracker tracker_;
  std::vector<DetectedFace> fresh_;
  NameBook names_;
  CardLayout cards_;
  text::LabelAtlas atlas_;
  FaceArrays arrays_;
  FaceTiles tiles_;
  bool tilesListed_ = false;  // tiles_ holds this frame's lists, uploaded for the main pass
  bool fontLabels_ = false;  // this frame's labels are in the atlas
  // Eye Clone's tile lists, drawn from the clone layout table.
  ffglex::ShaderProgram cloneTilesProgram_;
  bool cloneTilesFailed_ = false;
  fx::RenderTarget cloneTiles_;
  FaceTileTexture tileTexture_;
  LookPrograms looks_;
};

}  // namespace face
