// The eight fonts compiled into the library, in registry order. Their bytes live in the
// library's read-only data and are used in place.
#pragma once
#include <cstddef>
#include <span>
#include <string_view>

namespace text {

struct EmbeddedFont {
  std::string_view family;
  const unsigned char* data;
  size_t size;
};

std::span<const EmbeddedFont> embedded_fonts();

// Suffix that marks the embedded fonts in the Font list ("Anton (Orvel)").
inline constexpr std::string_view embedded_font_suffix = " (Orvel)";
// The font that stands in for letters beyond ASCII a chosen font lacks.
inline constexpr std::string_view fallback_font_family = "Be Vietnam Pro Black";
// The font face labels use when the pixel font is selected but names must be drawn.
inline constexpr std::string_view label_font_family = "Share Tech Mono";

}  // namespace text
