#include "face.h"

#include "overlay_source.h"

namespace face {

using ffglqs::ParamBool;
using ffglqs::ParamOption;
using ffglqs::ParamRange;
using ffglqs::ParamText;

Face::Face() {
  AddParam(ParamOption::Create("Style", kStyles, 8));
  AddParam(ParamOption::Create("Palette", {"Surveillance Red", "Terminal Green", "Cyan HUD", "Mono"}, 0));
  AddParam(ParamRange::Create("Tint", 1.0f, {0.f, 1.f}));
  AddParam(ParamRange::Create("Face_Pop", 1.0f, {0.f, 1.f}));
  AddParam(ParamRange::Create("Line_Width", 2.0f, {0.5f, 8.f}));
  AddParam(ParamBool::Create("Labels", true));
  AddParam(ParamRange::Create("Label_Size", 1.0f, {0.5f, 3.f}));
  AddParam(ParamRange::Create("Box_Pad", 0.25f, {0.f, 1.f}));
  AddParam(ParamRange::Create("Min_Confidence", 0.45f, {0.3f, 0.99f}));
  AddParam(ParamRange::Create("Max_Box_Size", 0.6f, {0.05f, 1.f}));
  AddParam(ParamRange::Create("Smooth", 0.6f, {0.f, 1.f}));
  AddParam(ParamRange::Create("Scan", 0.6f, {0.f, 1.f}));
  AddParam(ParamRange::Create("Scanlines", 0.4f, {0.f, 1.f}));
  AddParam(ParamRange::Create("Grain", 0.5f, {0.f, 1.f}));
  AddParam(ParamRange::Create("Clones", 34.f, {0.f, 40.f}));
  AddParam(ParamRange::Create("Clone_Rate", 1.5f, {0.f, 10.f}));
  AddParam(ParamRange::Create("Band_Length", 0.3f, {0.f, 1.5f}));
  AddParam(ParamOption::Create("Detection",
                               {"Normal (320)", "Crowd (640)", "Far Crowd (960)", "Max (1280)", "Full (1920)"}, 1));
  AddParam(ParamBool::Create("Strict_Faces", true));
  AddParam(ParamOption::Create("Font", brand::FontOptionNames(), 0));
  AddParam(ParamText::Create("Names", ""));
  AddParam(ParamOption::Create("Label_Mode", {"ID + Score", "Names", "Names + Score", "Names + XY", "XY"}, 0));
  AddParam(ParamRange::Create("Text_Zoom", 0.3f, {0.f, 1.f}));
  AddParam(ParamRange::Create("Text_Sway", 0.3f, {0.f, 1.f}));
  AddParam(ParamRange::Create("Text_Noise", 0.2f, {0.f, 1.f}));
  AddParam(ParamRange::Create("Jaw", 1.0f, {0.f, 1.f}));
  AddParam(ParamRange::Create("Zoom", 0.7f, {0.f, 2.f}));
  AddParam(ParamRange::Create("Offset", 1.0f, {0.f, 3.f}));
  AddParam(ParamRange::Create("Slices", 0.0f, {0.f, 1.f}));
  AddParam(ParamRange::Create("Veil_Width", 3.2f, {0.6f, 4.5f}));
  AddParam(ParamRange::Create("Veil_Height", 0.75f, {0.2f, 1.5f}));
  AddParam(ParamRange::Create("Bloom_Size", 1.0f, {0.3f, 3.f}));
  AddParam(ParamRange::Create("Density", 1.0f, {0.f, 1.f}));
  AddParam(ParamRange::Create("Card_Size", 1.0f, {0.4f, 3.f}));
  AddParam(ParamRange::Create("Card_Aspect", 0.72f, {0.4f, 1.6f}));
  AddParam(ParamRange::Create("Card_Tilt", 0.2f, {0.f, 1.f}));
  AddParam(ParamRange::Create("Card_Zoom", 1.0f, {0.5f, 3.f}));
  AddParam(ParamRange::Create("Background", 0.0f, {0.f, 1.f}));
  AddParam(ParamRange::Create("Card_Spacing", 1.0f, {0.f, 1.f}));

  SetupBrand("", "", false, 1, 0);
  EnablePre(40, 24);  // the Eye Clone layout table: one column per clone, one row per face slot
  SetupEffect(OverlaySource(), true, 9, 2);
}

Face::~Face() = default;

ffgl::FFResult Face::GLInit() { return FXBase::GLInit(); }

void Face::GLRelease() {
  looks_.Release();
  Branded::GLRelease();
}

// Draws with the program of the selected look; on a change of look the SDK's uniforms go to the
// newly selected program as well.
void Face::PreRender() {
  auto text = [this](int look) { return MainFragmentText(OverlaySource(look)); };
  if (looks_.Select(LookOf(ParamValue("Style", 8.f)), mainShader_, text)) {
    mainShader_.Use();
    SendStandardAndParamUniforms(mainShader_);
  }
}

void Face::BeforeMainDraw() {
  // Every array is uploaded whole each frame, so no face of an earlier frame lingers.
  static const float zeros[kMaxFaces * 4] = {};
  GLuint program = mainShader_.GetGLID();
  for (const char* name : {"faceBox", "faceInfo", "faceEyes", "faceNM", "labelUV"})
    glUniform4fv(glGetUniformLocation(program, name), kMaxFaces, zeros);
  glUniform1f(glGetUniformLocation(program, "fontLabels"), 0.f);
  glUniform1i(glGetUniformLocation(program, "faceCount"), 0);
  glUniform2fv(glGetUniformLocation(program, "cardOff"), kMaxFaces, zeros);
}

void Face::AfterMainDraw() {
  glActiveTexture(GL_TEXTURE7);
  glBindTexture(GL_TEXTURE_2D, 0);
  glActiveTexture(GL_TEXTURE1);
}

}  // namespace face
