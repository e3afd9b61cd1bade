#include "param.h"

namespace ffglqs {

namespace {
const std::string kEmptyText;
const std::vector<std::string> kNoStrings;
}  // namespace

const std::string& Param::GetText() const { return kEmptyText; }
const std::string& Param::GetDefaultText() const { return kEmptyText; }
const std::vector<std::string>& Param::GetElements() const { return kNoStrings; }
const std::vector<std::string>& Param::GetExtensions() const { return kNoStrings; }

std::string Param::UniformDeclaration() const {
  bool isBool = type_ == ffgl::FF_TYPE_BOOLEAN || type_ == ffgl::FF_TYPE_EVENT;
  return (isBool ? "uniform bool " : "uniform float ") + name_ + ";";
}

ParamOption::ParamOption(std::string name, std::vector<std::string> elements, int defaultIndex)
    : Param(std::move(name), ffgl::FF_TYPE_OPTION, 0.f), elements_(std::move(elements)) {
  SetValue(static_cast<float>(defaultIndex));
  default_ = value_;
}

void ParamOption::SetValue(float v) {
  // The integer part selects; values outside the list select the first entry.
  if (!std::isfinite(v)) return;
  if (v < 0.f || v >= static_cast<float>(elements_.size())) v = 0.f;
  value_ = static_cast<float>(static_cast<int>(v));
}

}  // namespace ffglqs
