#include "branded.h"

namespace brand {

std::vector<std::string> FontOptionNames() {
  std::vector<std::string> names;
  for (const text::FontEntry& e : text::font_registry().entries()) names.push_back(e.name);
  return names;
}

}  // namespace brand
