// A small branded effect on the framework (this test binary's plug-in): its own fragment text, an
// optional brand text parameter and font, and a switch that gives it no brand lines, like the face
// effect.
#pragma once
#include <string>

#include "brand_overlay.h"

namespace brandtest {

struct ProbeConfig {
  std::string source = "void main() { fragColor = vec4( 0.0, 0.0, 0.0, 1.0 ); }\n";
  std::string textParam, defaultText;
  bool withFont = false;
  int place = 1;
  bool noLines = false;  // CollectBrandLines gives nothing
};
// Used by the next instantiation.
extern ProbeConfig gConfig;

// The brand overlay of the most recently constructed probe.
const brand::BrandOverlay* LastOverlay();

}  // namespace brandtest
