/*
 * Builds one table, on the first call, that pairs each listed family name with the bytes of its
 * compiled-in font file, and returns a view of it.
 */
#include "text/embedded_fonts.h"

#include <array>

#include "embedded_font_files.h"

namespace text {

std::span<const EmbeddedFont> embedded_fonts() {
  static const std::array<EmbeddedFont, 8> fonts = [] {
    constexpr std::pair<std::string_view, std::string_view> kFamilies[] = {
        {"Anton", "Anton"},
        {"Oswald", "Oswald"},
        {"Bebas Neue", "BebasNeue"},
        {"Be Vietnam Pro Black", "BeVietnamProBlack"},
        {"Archivo Black", "ArchivoBlack"},
        {"Share Tech Mono", "ShareTechMono"},
        {"VT323", "VT323"},
        {"Press Start 2P", "PressStart2P"},
    };
    // The loop runs to this array's size, not that of kFamilies, so a new row needs the 8 raised
    // in both array types.
    std::array<EmbeddedFont, 8> out{};
    for (size_t i = 0; i < out.size(); ++i) {
      std::string_view bytes = text_fonts::file(kFamilies[i].second);
      out[i] = {kFamilies[i].first, reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size()};
    }
    return out;
  }();
  return fonts;
}

}  // namespace text
