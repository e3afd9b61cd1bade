// The --list-params report: the plug-in's identity and one line per parameter.
#pragma once
#include <cstdio>

#include "ffgl_plugin.h"

void print_param_list(std::FILE* out, const PluginInfo& info, const std::vector<ParamInfo>& params);
