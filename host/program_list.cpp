/*
 * Gathers a plug-in's shader programs and the pass-through effect's into one list, then keeps the
 * first of each identical vertex and fragment pair.
 */
#include "program_list.h"

#include <algorithm>

#include "passthrough_effect.h"

namespace host {

std::vector<ffglqs::ProgramText> ShippedPrograms(const ffglqs::Plugin& plugin) {
  std::vector<ffglqs::ProgramText> programs = plugin.Programs();
  for (ffglqs::ProgramText& p : ffglqs::PassThroughEffect().Programs()) {
    // shaders_main.cpp names its output files after this, so it must differ from the plug-in's own
    // program names.
    p.name = "passthrough";
    programs.push_back(std::move(p));
  }
  std::vector<ffglqs::ProgramText> once;
  for (ffglqs::ProgramText& p : programs) {
    const auto same = [&p](const ffglqs::ProgramText& q) { return q.vertex == p.vertex && q.fragment == p.fragment; };
    if (std::none_of(once.begin(), once.end(), same)) once.push_back(std::move(p));
  }
  return once;
}

}  // namespace host
