/*
 * Sorts the tab-separated lines of the reference file by their first field into the lists of a
 * Goldens. Rows of another kind or field count are skipped silently, while a malformed number in
 * an accepted row makes std::stoi or std::stod throw.
 */
#include "goldens.h"

#include <fstream>
#include <sstream>

namespace {

std::vector<std::string> split(const std::string& line, char sep) {
  std::vector<std::string> out;
  std::stringstream ss(line);
  // A trailing separator yields no empty last field, so such a row counts one field fewer.
  for (std::string f; std::getline(ss, f, sep);) out.push_back(f);
  return out;
}

}  // namespace

Goldens load_goldens(const std::string& path) {
  Goldens g;
  std::ifstream in(path);
  for (std::string line; std::getline(in, line);) {
    if (line.empty() || line[0] == '#') continue;
    const auto f = split(line, '\t');
    if (f[0] == "TENSOR" && f.size() == 7 && f[4] != "f32dev") {
      TensorRow r{f[1], f[4], {}, std::stod(f[6])};
      if (f[5] != "-")
        for (const auto& i : split(f[5], ',')) r.index.push_back(std::stoi(i));
      g.tensors.push_back(r);
    } else if ((f[0] == "LFD" || f[0] == "ONX") && f.size() >= 20) {
      std::vector<int> rec;
      // Fields 5 to 19 are the record's 15 values.
      for (size_t i = 5; i < 20; ++i) rec.push_back(std::stoi(f[i]));
      (f[0] == "LFD" ? g.lfd : g.onx)[f[1]].push_back(rec);
    } else if (f[0] == "ONXF" && f.size() == 18) {
      for (size_t i = 3; i < 18; ++i) g.onx_float.push_back(std::stod(f[i]));
    }
  }
  return g;
}
