// glintmask-shaders --out DIR: writes every GL program the plug-in can build, with the texts it
// builds them from, into DIR as NAME.vert and NAME.frag, for GLSL front ends other than the
// driver's (glslangValidator, a GPU vendor's compiler).
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "plugin_info.h"
#include "program_list.h"

namespace {

constexpr const char* kUsage =
    "usage: glintmask-shaders --out DIR\n"
    "Writes every GL program the plug-in can build (each look with each set of its switches, full\n"
    "and faceless, the framework's passes, debris, Eye Clone's tile lists, the read-back copy and the\n"
    "pass-through effect) into DIR as NAME.vert and NAME.frag, GLSL 4.10 core.\n";

bool Write(const std::filesystem::path& path, const std::string& text) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << text;
  out.close();
  return bool(out);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 2 && (!std::strcmp(argv[1], "--help") || !std::strcmp(argv[1], "-h"))) {
    std::fputs(kUsage, stdout);
    return 0;
  }
  if (argc != 3 || std::strcmp(argv[1], "--out") != 0 || !*argv[2]) {
    std::fputs(kUsage, stderr);
    return 2;
  }
  const std::filesystem::path dir = argv[2];
  std::error_code error;
  std::filesystem::create_directories(dir, error);
  if (error) {
    std::fprintf(stderr, "glintmask-shaders: error: cannot make the folder %s: %s\n", dir.string().c_str(),
                 error.message().c_str());
    return 1;
  }
  const std::unique_ptr<ffglqs::Plugin> plugin(ffglqs::ThisPlugin().create());  // no GL needed
  const std::vector<ffglqs::ProgramText> programs = host::ShippedPrograms(*plugin);
  for (const ffglqs::ProgramText& p : programs)
    for (const auto& [extension, text] : {std::pair{".vert", &p.vertex}, {".frag", &p.fragment}}) {
      const std::filesystem::path file = dir / (p.name + extension);
      if (!Write(file, *text)) {
        std::fprintf(stderr, "glintmask-shaders: error: cannot write %s\n", file.string().c_str());
        return 1;
      }
    }
  std::printf("%zu programs written to %s\n", programs.size(), dir.string().c_str());
  return 0;
}
