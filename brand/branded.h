// The branding mix-in between the effect framework and an effect: a user logo over the picture and
// editable brand text lines. It declares the logo parameters (and, on request, a text and a font
// parameter) before the effect hands its shader to the framework, and around the main draw binds the
// brand line atlas and the logo and sets the brand kit uniforms.
#pragma once
#include <algorithm>
#include <cmath>
#include <string>
#include <utility>
#include <vector>

#include "brand_lines.h"
#include "brand_overlay.h"
#include "fx_base.h"
#include "platform/platform.h"
#include "text/font_registry.h"

namespace brand {

// Logo placements, in option order.
inline const std::vector<std::string> kLogoPlaces = {"Off",         "With Text",    "Top Left", "Top Right",
                                                     "Bottom Left", "Bottom Right", "Center"};
inline const std::vector<std::string> kLogoExtensions = {"png", "jpg", "jpeg", "bmp", "tga", "gif"};

// The names of the font registry, in registry order: the entries of a Font option, each cut to
// kMaxFontOptionBytes by FontOptionName.
std::vector<std::string> FontOptionNames();

// A font's name as a host lists it: names longer than kMaxFontOptionBytes (an installed font may
// call itself anything, 10,000 characters long) end in "..." at a whole UTF-8 character.
inline constexpr size_t kMaxFontOptionBytes = 64;
std::string FontOptionName(std::string name);

template <class Base>
class Branded : public Base {
 protected:
  // Sets the brand flag and declares the brand parameters; called in the derived constructor
  // before SetupEffect.
  void SetupBrand(const std::string& textParamName, const std::string& defaultText, bool withFont, int defaultPlace,
                  int defaultFont) {
    using namespace ffglqs;
    this->SetBrandFlag();
    textParam_ = textParamName;
    if (!textParamName.empty() && !this->HasParam(textParamName))
      this->AddParam(ParamText::Create(textParamName, defaultText));
    if (withFont && !this->HasParam("Font")) {
      std::vector<std::string> fonts = FontOptionNames();
      int index = std::max(0, std::min(defaultFont, static_cast<int>(fonts.size()) - 1));
      auto font = ParamOption::Create("Font", std::move(fonts), index);
      if (!lineSources_.empty()) font->SetGroup("Text");
      this->AddParam(font);
    }
    size_t first = this->GetParamCount();
    this->AddParam(ParamFile::Create("Logo", kLogoExtensions, ""));
    this->AddParam(ParamOption::Create("Logo_Place", kLogoPlaces, defaultPlace));
    this->AddParam(ParamRange::Create("Logo_Size", 1.f, {0.1f, 4.f}));
    this->AddParam(ParamRange::Create("Logo_X", 0.f, {-0.5f, 0.5f}));
    this->AddParam(ParamRange::Create("Logo_Y", 0.f, {-0.5f, 0.5f}));
    this->AddParam(ParamRange::Create("Logo_Opacity", 1.f, {0.f, 1.f}));
    for (size_t i = first; i < this->GetParamCount(); ++i) this->GetParam(i)->SetGroup("Logo");
  }

  void GLRelease() override {
    overlay_.Release();
    Base::GLRelease();
  }

  void BrandBind(GLuint program) override {
    std::vector<std::string> lines;
    CollectBrandLines(lines);
    auto value = [this](const char* name, float fallback) { return this->ParamValue(name, fallback); };
    BrandSettings s;
    if (auto logo = this->FindParam("Logo")) s.logoText = logo->GetText();
    s.place = static_cast<int>(std::lround(value("Logo_Place", 0.f)));
    s.size = value("Logo_Size", 1.f);
    s.x = value("Logo_X", 0.f);
    s.y = value("Logo_Y", 0.f);
    s.opacity = value("Logo_Opacity", 1.f);
    s.fontIndex = static_cast<int>(std::lround(value("Font", 0.f)));
    overlay_.Bind(program, std::move(lines), s, static_cast<double>(platform::monotonic_ns()) / 1e9);
  }

  void BrandUnbind() override { overlay_.Unbind(); }

  // The wrapper draws a logo on the screen only at the placements after "With Text".
  bool ScreenLogoPlaced() const override { return std::lround(this->ParamValue("Logo_Place", 0.f)) >= 2; }

  // Fills the brand text lines: by default the lines of the brand text parameter, or of the line
  // sources when there are any. Effects without brand text override it with an empty body.
  virtual void CollectBrandLines(std::vector<std::string>& lines) {
    auto textOf = [this](const std::string& name) -> const std::string* {
      auto p = this->FindParam(name);
      return p && p->HasText() ? &p->GetText() : nullptr;
    };
    std::vector<std::string> own = gather_brand_lines(textParam_, lineSources_, textOf);
    lines.insert(lines.end(), std::make_move_iterator(own.begin()), std::make_move_iterator(own.end()));
  }

  const BrandOverlay& brandOverlay() const { return overlay_; }

  std::string textParam_;
  std::vector<LineSource> lineSources_;

 private:
  BrandOverlay overlay_{platform::candidate_user_folders};
};

}  // namespace brand
