/*
 * Draws the brand lines into an atlas, refreshes the logo and hands both to the shader as textures
 * and uniforms. Bind comes before the main draw and Unbind after it. The atlas and logo persist
 * between frames, until Release.
 */
#include "brand_overlay.h"

#include <algorithm>

#include "brand_lines.h"
#include "platform/platform.h"
#include "text/font_registry.h"

namespace brand {

namespace {

const text::FontEntry& BrandFont(int index) {
  const text::FontRegistry& fonts = text::font_registry();
  // The registry must hold at least one font, or the upper bound falls below zero.
  return fonts.entry(size_t(std::clamp(index, 0, int(fonts.count()) - 1)));
}

void BindUnit(int unit, GLuint texture) {
  glActiveTexture(GLenum(GL_TEXTURE0 + unit));
  glBindTexture(GL_TEXTURE_2D, texture);
}

}  // namespace

BrandOverlay::BrandOverlay(LogoState::FolderList folders) : logo_(folders) {}

void BrandOverlay::Bind(GLuint program, std::vector<std::string> lines, const BrandSettings& s, double now) {
  // Cut first, because rows below has space for kMaxBrandLines entries.
  if (lines.size() > size_t(kMaxBrandLines)) lines.resize(size_t(kMaxBrandLines));
  if (!lines.empty()) {
    std::tm local{};
    // Read once, so all lines of a frame show the same second.
    platform::local_time_now(local);
    const ClockFields clock = clock_fields(local);
    for (std::string& line : lines) fill_clock_fields(line, clock);
  }
  atlas_.ensure(kBrandAtlasWidth, kBrandRowHeight, kMaxBrandLines);
  float rows[kMaxBrandLines][4] = {};
  if (!lines.empty()) {
    const text::FontEntry& font = BrandFont(s.fontIndex);
    for (size_t k = 0; k < lines.size(); ++k) {
      const std::array<float, 4> row = brand_row_vector(int(k), atlas_.draw_row(int(k), font, lines[k]));
      std::copy(row.begin(), row.end(), rows[k]);
    }
  }
  logo_.Update(s.logoText, now);

  // glUniform calls act on the program in use, so it must be this one. Names it lacks give -1,
  // which GL ignores.
  auto at = [program](const char* name) { return glGetUniformLocation(program, name); };
  BindUnit(kBrandTextUnit, atlas_.texture());
  glUniform1i(at("brandTex"), kBrandTextUnit);
  BindUnit(kLogoUnit, logo_.texture());
  glUniform1i(at("brandLogo"), kLogoUnit);
  glActiveTexture(GL_TEXTURE1);
  glUniform4fv(at("brandRow"), kMaxBrandLines, &rows[0][0]);
  glUniform1i(at("brandLines"), int(lines.size()));
  glUniform4f(at("brandLogoInfo"), logo_.loaded() ? 1.f : 0.f, logo_.aspect(), float(s.place), s.opacity);
  glUniform4f(at("brandLogoPos"), s.x, s.y, s.size, float(logo_.height()));
}

void BrandOverlay::Unbind() {
  BindUnit(kBrandTextUnit, 0);
  BindUnit(kLogoUnit, 0);
  glActiveTexture(GL_TEXTURE1);
}

void BrandOverlay::Release() {
  atlas_.release();
  logo_.Release();
}

}  // namespace brand
