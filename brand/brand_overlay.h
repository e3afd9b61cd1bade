// The GL side of branding for one effect instance: the brand line atlas, the logo, and the brand kit
// uniforms of the main program (atlas on texture unit 14, logo on unit 13).
#pragma once
#include <string>
#include <vector>

#include "logo_cache.h"
#include "sdk/gl.h"
#include "text/label_atlas.h"

namespace brand {

inline constexpr int kBrandTextUnit = 14;
inline constexpr int kLogoUnit = 13;

// What the brand parameters say this frame.
struct BrandSettings {
  std::string logoText;  // the Logo parameter's text, uncleaned
  int place = 0;         // Logo_Place index
  float size = 1.f, x = 0.f, y = 0.f, opacity = 1.f;
  int fontIndex = 0;  // Font index, not yet clamped to the registry
};

class BrandOverlay {
 public:
  explicit BrandOverlay(LogoState::FolderList folders);

  // With the main program bound: renders the lines (at most 16 used, clock fields filled in) into the
  // atlas, keeps the logo current at steady-clock time `now`, binds both and sets the brand uniforms.
  // Leaves texture unit 1 active.
  void Bind(GLuint program, std::vector<std::string> lines, const BrandSettings& settings, double now);
  // Unbinds units 14 and 13; leaves unit 1 active.
  void Unbind();
  // Frees the atlas and lets go of the logo (context current); the next Bind makes them again.
  void Release();

  const text::LabelAtlas& atlas() const { return atlas_; }
  const LogoState& logo() const { return logo_; }

 private:
  text::LabelAtlas atlas_;
  LogoState logo_;
};

}  // namespace brand
