// glintmask-param-docs: prints docs/parameters.md, the parameter reference, from a parameter
// prototype of the plug-in (made without a GL context, as a host's first look at the plug-in is).
#include <cstdio>
#include <cstring>
#include <memory>

#include "param_docs.h"
#include "plugin.h"
#include "plugin_info.h"

int main(int argc, char** argv) {
  if (argc > 1) {
    const bool help = !std::strcmp(argv[1], "--help") || !std::strcmp(argv[1], "-h");
    std::fputs("usage: glintmask-param-docs > docs/parameters.md   prints the parameter reference\n",
               help ? stdout : stderr);
    return help ? 0 : 2;
  }
  std::unique_ptr<ffglqs::Plugin> prototype(ffglqs::ThisPlugin().create());
  std::fputs(host::ParametersMarkdown(*prototype).c_str(), stdout);
  return 0;
}
