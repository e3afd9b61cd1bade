// What every parameter does, in one line each, with the Styles that read it: the table kept next to
// the code, and docs/parameters.md made from it and the plug-in's own parameter list (so the page
// cannot drift from what hosts see).
#pragma once
#include <span>
#include <string>
#include <string_view>

namespace ffglqs {
class Plugin;
}

namespace host {

struct ParamDoc {
  std::string_view name;    // the parameter's name (its GLSL uniform)
  std::string_view styles;  // the Styles it changes: "every Style", or a list
  std::string_view text;    // what it does, one line
};

std::span<const ParamDoc> ParamDocs();
// The entry for `name`; nullptr when the table has none.
const ParamDoc* FindParamDoc(std::string_view name);

// docs/parameters.md: every parameter of `plugin` in host order, grouped as the host shows them, with
// kind, default, range or entries, Styles and description.
std::string ParametersMarkdown(const ffglqs::Plugin& plugin);

}  // namespace host
