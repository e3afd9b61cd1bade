// Host parameters of the quick-start layer: a name, an FFGL type code, a float value and, for text
// and file parameters, a text. The order in which an effect adds them is the host's index.
#pragma once
#include <cmath>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "ffgl_abi.h"

namespace ffglqs {

class Param {
 public:
  Param(std::string name, uint32_t type, float value) : name_(std::move(name)), type_(type), value_(value), default_(value) {}
  virtual ~Param() = default;

  const std::string& GetName() const { return name_; }
  uint32_t GetType() const { return type_; }
  float GetValue() const { return value_; }
  float GetDefault() const { return default_; }
  // A value that is not a finite number (NaN or infinite, as some hosts send) is refused: the
  // parameter keeps its value.
  virtual void SetValue(float v) {
    if (std::isfinite(v)) value_ = v;
  }

  // Text and file parameters carry text; every other kind answers "".
  virtual bool HasText() const { return false; }
  virtual const std::string& GetText() const;
  virtual const std::string& GetDefaultText() const;
  virtual void SetText(std::string) {}

  // Range reported to the host; 0..1 unless the parameter was created with one.
  virtual ffgl::RangeStruct GetRange() const { return {0.f, 1.f}; }

  // Option entries (empty for other kinds).
  virtual const std::vector<std::string>& GetElements() const;
  // File extensions (empty for other kinds).
  virtual const std::vector<std::string>& GetExtensions() const;

  const std::string& GetDisplayName() const { return displayName_; }
  void SetDisplayName(std::string s) { displayName_ = std::move(s); }
  const std::string& GetGroup() const { return group_; }
  void SetGroup(std::string s) { group_ = std::move(s); }

  // GLSL declaration of the parameter's uniform: bool for boolean and event kinds, float otherwise.
  std::string UniformDeclaration() const;

 protected:
  std::string name_;
  uint32_t type_;
  float value_;
  float default_;
  std::string displayName_;
  std::string group_;
};

class ParamBool : public Param {
 public:
  ParamBool(std::string name, bool value) : Param(std::move(name), ffgl::FF_TYPE_BOOLEAN, value ? 1.f : 0.f) {}
  static std::shared_ptr<ParamBool> Create(std::string name, bool value) {
    return std::make_shared<ParamBool>(std::move(name), value);
  }
  bool GetBoolValue() const { return value_ != 0.f; }
};

class ParamRange : public Param {
 public:
  ParamRange(std::string name, float value, ffgl::RangeStruct range)
      : Param(std::move(name), ffgl::FF_TYPE_STANDARD, value), range_(range) {}
  static std::shared_ptr<ParamRange> Create(std::string name, float value, ffgl::RangeStruct range) {
    return std::make_shared<ParamRange>(std::move(name), value, range);
  }
  ffgl::RangeStruct GetRange() const override { return range_; }

 private:
  ffgl::RangeStruct range_;
};

class ParamOption : public Param {
 public:
  ParamOption(std::string name, std::vector<std::string> elements, int defaultIndex);
  static std::shared_ptr<ParamOption> Create(std::string name, std::vector<std::string> elements, int defaultIndex = 0) {
    return std::make_shared<ParamOption>(std::move(name), std::move(elements), defaultIndex);
  }
  // Stores the selected index; a value whose integer part is negative or not below the number of
  // entries selects the first entry. NaN and infinities are refused, as for every kind.
  void SetValue(float v) override;
  const std::vector<std::string>& GetElements() const override { return elements_; }
  ffgl::RangeStruct GetRange() const override { return {0.f, 1.f}; }

 private:
  std::vector<std::string> elements_;
};

class ParamText : public Param {
 public:
  ParamText(std::string name, std::string text, uint32_t type = ffgl::FF_TYPE_TEXT)
      : Param(std::move(name), type, 0.f), text_(text), defaultText_(std::move(text)) {}
  static std::shared_ptr<ParamText> Create(std::string name, std::string text = {}) {
    return std::make_shared<ParamText>(std::move(name), std::move(text));
  }
  bool HasText() const override { return true; }
  const std::string& GetText() const override { return text_; }
  const std::string& GetDefaultText() const override { return defaultText_; }
  void SetText(std::string s) override { text_ = std::move(s); }
  void SetValue(float) override {}  // the uniform of a text parameter always holds 0

 private:
  std::string text_;
  std::string defaultText_;
};

class ParamFile : public ParamText {
 public:
  ParamFile(std::string name, std::vector<std::string> extensions, std::string text)
      : ParamText(std::move(name), std::move(text), ffgl::FF_TYPE_FILE), extensions_(std::move(extensions)) {}
  static std::shared_ptr<ParamFile> Create(std::string name, std::vector<std::string> extensions, std::string text = {}) {
    return std::make_shared<ParamFile>(std::move(name), std::move(extensions), std::move(text));
  }
  const std::vector<std::string>& GetExtensions() const override { return extensions_; }

 private:
  std::vector<std::string> extensions_;
};

}  // namespace ffglqs
