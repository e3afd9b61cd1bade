// The face effect: finds faces, follows them and draws one of eleven overlay styles over them.
#pragma once
#include <string>
#include <vector>

#include "branded.h"
#include "fx_base.h"
#include "look_programs.h"

namespace face {

// Style entries, in option order (the index is what the shader and the CPU compare).
inline const std::vector<std::string> kStyles = {"Surveillance", "Crowd Color", "Eye Clone", "Circuit",
                                                 "Panels",       "Eye Band",    "Measure",   "Mesh",
                                                 "Feature Hack", "Flower Veil", "Face Card"};
inline constexpr int kStyleFaceCard = 10;
inline constexpr int kMaxFaces = 24;  // entries of every per-face uniform array

class Face : public brand::Branded<fx::FXBase> {
 public:
  Face();
  ~Face() override;

 protected:
  ffgl::FFResult GLInit() override;
  void GLRelease() override;
  void PreRender() override;
  void BeforeMainDraw() override;
  void AfterMainDraw() override;
  void CollectBrandLines(std::vector<std::string>&) override {}

 private:
  LookPrograms looks_;
};

}  // namespace face
