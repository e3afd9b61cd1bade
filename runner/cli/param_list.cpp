/*
 * Formats what a loaded plug-in declares about its parameters as plain text, one growing string
 * per parameter that is printed once complete. Numbers go through format_value, as in the error
 * messages of parse_param_value, and an option's entries carry the positions that function
 * accepts.
 */
#include "param_list.h"

#include "param_values.h"

namespace {

std::string quoted(const std::string& s) { return "\"" + s + "\""; }

// Text is quoted and switches read on or off. A number equal to an entry's value also gets that
// entry's name, as in 1 ("Blur"); the first equal entry wins.
std::string default_text(const ParamInfo& p) {
  if (p.is_text()) return quoted(p.default_text);
  if (p.type == ffgl::FF_TYPE_BOOLEAN || p.type == ffgl::FF_TYPE_EVENT) return p.default_value != 0 ? "on" : "off";
  std::string s = format_value(p.default_value);
  for (const ParamElement& e : p.elements)
    if (e.value == p.default_value) return s + " (" + quoted(e.name) + ")";
  return s;
}

}  // namespace

void print_param_list(std::FILE* out, const PluginInfo& info, const std::vector<ParamInfo>& params) {
  std::fprintf(out, "plug-in \"%s\" id \"%s\", FFGL API %u.%u, version %u.%u, %zu parameters\n", info.name.c_str(),
               info.id.c_str(), info.api_major, info.api_minor, info.version_major, info.version_minor, params.size());
  std::fprintf(out, "index  name  display  type  default  range or entries  group\n");
  for (const ParamInfo& p : params) {
    std::string line = std::to_string(p.index) + "  " + p.name + "  " + quoted(p.shown_name()) + "  " +
                       param_type_name(p.type) + "  default=" + default_text(p);
    // An option's values are its entries' values: the 0..1 range hosts are told says nothing of them.
    if (!p.is_text() && p.type != ffgl::FF_TYPE_OPTION) line += "  range=" + format_value(p.min) + ".." + format_value(p.max);
    if (p.type == ffgl::FF_TYPE_OPTION) {
      line += "  entries=[";
      for (size_t i = 0; i < p.elements.size(); ++i) {
        bool separator = false;
        // A separator number is the index of the entry it stands before: with entries A, B, C and
        // separator 2, the bar comes between B and C. Separator 0 shows nothing, since the first
        // entry has no prefix.
        for (uint32_t s : p.separators) separator |= s == i;
        line += (i ? (separator ? " | " : ", ") : "") + std::to_string(i) + ":" + quoted(p.elements[i].name) + "=" +
                format_value(p.elements[i].value);
      }
      line += "]";
    }
    if (!p.extensions.empty()) {
      line += "  extensions=";
      for (size_t i = 0; i < p.extensions.size(); ++i) line += (i ? "," : "") + p.extensions[i];
    }
    line += "  group=" + quoted(p.group);
    if (!p.visible) line += "  hidden";
    if (p.usage == 1) line += "  usage=fft";
    std::fprintf(out, "%s\n", line.c_str());
  }
}
