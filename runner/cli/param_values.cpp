/*
 * Turns a command-line assignment into a value that can be sent to a plug-in. The caller splits
 * the argument with split_assignment, looks the name up with find_param, then gives the parameter
 * found and the text to parse_param_value, whose result is either text or a float. The functions
 * keep no state and report failure through their return value; only parse_param_value also words
 * an error.
 */
#include "param_values.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>

using namespace ffgl;

namespace {

std::string spaced(std::string_view s) {
  std::string r(s);
  std::replace(r.begin(), r.end(), '_', ' ');
  return r;
}

// The cast matters: tolower is undefined for negative values, which bytes above 127 can be where
// char is signed.
std::string lower(std::string_view s) {
  std::string r(s);
  for (char& c : r) c = char(std::tolower(static_cast<unsigned char>(c)));
  return r;
}

// A whole-string decimal number; no trailing text, finite.
bool parse_number(std::string_view text, double& out) {
  std::string s(text);
  // strtod would skip leading blanks, so they are refused here; the end pointer below catches
  // trailing text such as "5px".
  if (s.empty() || std::isspace(static_cast<unsigned char>(s[0]))) return false;
  char* end = nullptr;
  out = std::strtod(s.c_str(), &end);
  return end == s.c_str() + s.size() && std::isfinite(out);
}

}  // namespace

std::string format_value(float v) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%g", double(v));
  return buf;
}

// Exact names are tried over the whole list first, so a looser match earlier in the list cannot
// hide one. Then underscores count as spaces, in display names too: Face_Size finds "Face Size".
// The pointer refers into params.
const ParamInfo* find_param(const std::vector<ParamInfo>& params, std::string_view name) {
  for (const ParamInfo& p : params)
    if (p.name == name) return &p;
  std::string want = spaced(name);
  for (const ParamInfo& p : params)
    if (spaced(p.name) == want || (!p.display_name.empty() && spaced(p.display_name) == want)) return &p;
  return nullptr;
}

// Splits at the first equals sign, so Title=a=b sets Title to "a=b". An empty value is accepted,
// an empty name is not.
bool split_assignment(std::string_view arg, std::string& name, std::string& value) {
  size_t eq = arg.find('=');
  if (eq == std::string_view::npos || eq == 0) return false;
  name = arg.substr(0, eq);
  value = arg.substr(eq + 1);
  return true;
}

bool parse_param_value(const ParamInfo& p, std::string_view text, ParamValue& out, std::string& error) {
  const std::string label = "parameter " + p.shown_name();
  out = ParamValue{};
  switch (p.type) {
    case FF_TYPE_TEXT:
    case FF_TYPE_FILE:
      out.is_text = true;
      out.text = text;
      return true;
    case FF_TYPE_BOOLEAN:
    case FF_TYPE_EVENT: {
      std::string t = lower(text);
      if (t == "on" || t == "true" || t == "1") {
        out.number = 1;
        return true;
      }
      if (t == "off" || t == "false" || t == "0") {
        out.number = 0;
        return true;
      }
      error = label + " is a " + param_type_name(p.type) + ": expected on, off, true, false, 1 or 0, got \"" +
              std::string(text) + "\"";
      return false;
    }
    case FF_TYPE_OPTION: {
      // An exact name goes first, so entries "a" and "A" can both be chosen. Ignoring case must
      // leave one match; otherwise the text is tried as a position.
      for (const ParamElement& e : p.elements)
        if (e.name == text) {
          out.number = e.value;
          return true;
        }
      const ParamElement* match = nullptr;
      int matches = 0;
      for (const ParamElement& e : p.elements)
        if (lower(e.name) == lower(text)) {
          match = &e;
          ++matches;
        }
      if (matches == 1) {
        out.number = match->value;
        return true;
      }
      double index;
      // The number is a position, not a value: with entry values 0, 0.5 and 1, "1" sends 0.5. The
      // range is checked before the cast to size_t.
      if (parse_number(text, index) && index == std::floor(index) && index >= 0 && index < double(p.elements.size())) {
        out.number = p.elements[size_t(index)].value;
        return true;
      }
      std::string entries;
      for (size_t i = 0; i < p.elements.size(); ++i)
        entries += (i ? ", " : "") + std::to_string(i) + " \"" + p.elements[i].name + "\"";
      error = label + " has no entry \"" + std::string(text) + "\" (entries: " + entries + ")";
      return false;
    }
    case FF_TYPE_BUFFER: error = label + " is a buffer and cannot be set from the command line"; return false;
    default: {
      double v;
      if (!parse_number(text, v)) {
        error = label + " is a " + param_type_name(p.type) + " value: \"" + std::string(text) + "\" is not a number";
        return false;
      }
      if (p.type == FF_TYPE_INTEGER && v != std::floor(v)) {
        error = label + " is an integer: " + std::string(text) + " is not a whole number";
        return false;
      }
      // Compared as the float that is sent: "0.1" must fit a range that starts at 0.1f.
      float f = float(v), lo = std::min(p.min, p.max), hi = std::max(p.min, p.max);
      // Both ends are allowed, and lo and hi are sorted, so a range declared as 1 to 0 still
      // accepts 0.5.
      if (!(f >= lo && f <= hi)) {
        error = label + " value " + std::string(text) + " is out of its range " + format_value(lo) + " to " +
                format_value(hi);
        return false;
      }
      out.number = f;
      return true;
    }
  }
}
