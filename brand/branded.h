// The branding mix-in between the effect framework and an effect: a user logo over the picture and
// editable brand text lines. It declares the logo parameters (and, on request, a text and a font
// parameter) before the effect hands its shader to the framework.
#pragma once
#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "fx_base.h"
#include "text/font_registry.h"

namespace brand {

// Logo placements, in option order.
inline const std::vector<std::string> kLogoPlaces = {"Off",         "With Text",    "Top Left", "Top Right",
                                                     "Bottom Left", "Bottom Right", "Center"};
inline const std::vector<std::string> kLogoExtensions = {"png", "jpg", "jpeg", "bmp", "tga", "gif"};

// The names of the font registry, in registry order: the entries of a Font option.
std::vector<std::string> FontOptionNames();

template <class Base>
class Branded : public Base {
 protected:
  struct LineSource {
    std::string textParam;
    int lineCount;
  };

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

  // Fills the brand text lines; effects without brand text override it with an empty body.
  virtual void CollectBrandLines(std::vector<std::string>& lines) {}

  std::string textParam_;
  std::vector<LineSource> lineSources_;
};

}  // namespace brand
