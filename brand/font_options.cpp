/*
 * Lists the registry's font names in registry order, each cut to at most kMaxFontOptionBytes
 * bytes.
 */
#include "branded.h"

namespace brand {

std::string FontOptionName(std::string name) {
  if (name.size() <= kMaxFontOptionBytes) return name;
  // The three bytes held back make room for the dots.
  size_t cut = kMaxFontOptionBytes - 3;
  while (cut > 0 && (static_cast<unsigned char>(name[cut]) & 0xC0) == 0x80) --cut;  // not inside a character
  name.resize(cut);
  return name + "...";
}

std::vector<std::string> FontOptionNames() {
  std::vector<std::string> names;
  for (const text::FontEntry& e : text::font_registry().entries()) names.push_back(FontOptionName(e.name));
  return names;
}

}  // namespace brand
