// Face Card layout: overlapping cards slide sideways apart, and each card eases to its place over a
// few frames, keyed by face id. Card geometry matches the overlay shader's.
#pragma once
#include <cstddef>
#include <cstdint>
#include <map>

#include "face_uniforms.h"

namespace face {

struct CardSettings {
  float aspect = 1.7778f;  // viewport width / height
  float boxPad = 0.25f;    // Box_Pad
  float size = 1.f;        // Card_Size
  float cardAspect = 0.72f;  // Card_Aspect
  float spacing = 1.f;     // Card_Spacing
};

class CardLayout {
 public:
  // Fills arrays.cardOff from the padded boxes and alphas. `active`: the Face Card style is shown.
  // Without it, with fewer than two faces or with spacing switched off every offset is 0 and the
  // eased offsets are forgotten.
  void Update(bool active, const CardSettings& settings, FaceArrays& arrays);
  size_t remembered() const { return eased_.size(); }

 private:
  std::map<int32_t, float> eased_;
};

// The viewport aspect the layout uses: width / height, 1.7778 for a zero height.
float CardAspectOf(int viewportW, int viewportH);

}  // namespace face
