// Command-line values for plug-in parameters: finding a parameter by the name the host shows and
// turning "Name=Value" text into what SetParameter carries for the parameter's kind.
#pragma once
#include <string>
#include <string_view>
#include <vector>

#include "ffgl_plugin.h"

struct ParamValue {
  bool is_text = false;
  float number = 0;  // float kinds: the value sent as float bits
  std::string text;  // text and file kinds
};

// Finds a parameter by its name or display name; underscores and spaces are interchangeable.
const ParamInfo* find_param(const std::vector<ParamInfo>& params, std::string_view name);

// Parses a value for the parameter's kind: booleans on/off/true/false/1/0, options by entry text
// or entry index (sending the entry's value), numbers within the reported range (integers whole),
// text and file values as given. On failure returns false with a one-line reason in error.
bool parse_param_value(const ParamInfo& param, std::string_view text, ParamValue& out, std::string& error);

// "%g" of a float, as listings and messages show values.
std::string format_value(float v);

// Splits "Name=Value" at the first '='; false when there is none or the name is empty.
bool split_assignment(std::string_view arg, std::string& name, std::string& value);
