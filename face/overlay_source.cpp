/*
 * Assembles the overlay shader by joining its defines, the shared text and every look's file,
 * whichever look is asked for.
 */
#include "overlay_source.h"

#include "shaders_embedded.h"

namespace face {

std::string OverlaySource(int look, bool faceless) {
  // Defines come first so that they apply to all the text after them.
  std::string text = look >= 0 ? "#define FACE_LOOK " + std::to_string(look) + "\n" : std::string();
  if (faceless) text += "#define FACE_NONE\n";
  text += shaders::file("face_overlay.glsl");
  for (const char* look : {"looks/eye_clone.glsl", "looks/circuit.glsl", "looks/panels.glsl", "looks/eye_band.glsl",
                           "looks/measure.glsl", "looks/mesh.glsl", "looks/feature_hack.glsl",
                           "looks/flower_veil.glsl"})
    text += shaders::file(look);
  return text;
}

}  // namespace face
