/*
 * Builds the GLSL text of the face effect for shader tests and loads parameter defaults into a
 * built program. The main text joins a header of uniform declarations to the overlay text for a
 * look, wrapped according to the effect's flags. Overlay texts are cached for the process, and the
 * flag query reads the same cache.
 */
#include "face_shader.h"

#include <map>
#include <utility>
#include <vector>

#include "face/overlay_source.h"

namespace face_test {

std::string FaceHeader() {
  const char* names[] = {
      "Style", "Palette", "Tint", "Face_Pop", "Line_Width", "Labels", "Label_Size", "Box_Pad", "Min_Confidence",
      "Max_Box_Size", "Smooth", "Scan", "Scanlines", "Grain", "Clones", "Clone_Rate", "Band_Length", "Detection",
      "Strict_Faces", "Font", "Names", "Label_Mode", "Text_Zoom", "Text_Sway", "Text_Noise", "Jaw", "Zoom", "Offset",
      "Slices", "Veil_Width", "Veil_Height", "Bloom_Size", "Density", "Card_Size", "Card_Aspect", "Card_Tilt",
      "Card_Zoom", "Background", "Card_Spacing",
      "Logo", "Logo_Place", "Logo_Size", "Logo_X", "Logo_Y", "Logo_Opacity",
      "Motion_Mode", "Motion", "Motion_Sens", "Motion_Decay", "Studio_3D", "Debris", "Collide", "Ground", "Material",
      "Edge_Smooth", "Inertia", "Scope", "Mask_Source", "Luma_Key", "Render_Scale"};
  static_assert(std::size(names) == 60);
  std::vector<std::string> decls;
  for (std::string n : names)
    decls.push_back((n == "Labels" || n == "Strict_Faces" ? "uniform bool " : "uniform float ") + n + ";");
  return glsl_test::StandardHeader(decls);
}

const std::string& Overlay(int look) {
  // Map nodes never move, so a reference returned earlier stays valid when another look is added.
  static std::map<int, std::string> texts;
  auto it = texts.find(look);
  if (it == texts.end()) it = texts.emplace(look, face::OverlaySource(look)).first;
  return it->second;
}

// Inertia is decided from the whole dispatch (look -1), so a single look's program gets the same
// flags as the full one.
fx::WrapperFlags FaceFlags() { return {fx::UsesGenericInertia(Overlay()), true, true, true}; }

std::string MainProgramText(int look) { return FaceHeader() + fx::AssembleMainSource(Overlay(look), FaceFlags()); }

void SetDefaults(const glsl_test::Program& p) {
  // The pair turns whole numbers into floats, so Style goes out as 8.0f through the float overload
  // of set.
  const std::pair<const char*, float> defaults[] = {
      {"Style", 8},         {"Tint", 1},         {"Face_Pop", 1},       {"Line_Width", 2},   {"Label_Size", 1},
      {"Box_Pad", 0.25f},   {"Scan", 0.6f},      {"Scanlines", 0.4f},   {"Grain", 0.5f},     {"Clones", 34},
      {"Clone_Rate", 1.5f}, {"Band_Length", 0.3f}, {"Text_Zoom", 0.3f}, {"Text_Sway", 0.3f}, {"Text_Noise", 0.2f},
      {"Jaw", 1},           {"Zoom", 0.7f},      {"Offset", 1},         {"Slices", 0},       {"Veil_Width", 3.2f},
      {"Veil_Height", 0.75f}, {"Bloom_Size", 1}, {"Density", 1},        {"Card_Size", 1},    {"Card_Aspect", 0.72f},
      {"Card_Tilt", 0.2f},  {"Card_Zoom", 1},    {"Background", 0},     {"Card_Spacing", 1}, {"Inertia", 1},
      {"Edge_Smooth", 0.8f}, {"Luma_Key", 0.12f}};
  for (const auto& [name, value] : defaults) p.set(name, value);
  // Labels is declared bool, and the int overload's 1 reads as true.
  p.set("Labels", 1);
}

}  // namespace face_test
