#include "plugin_library.h"

#include <dlfcn.h>

namespace plugin_library {

void* open(const std::string& path, std::string& error) {
  // A bare file name would make dlopen search the library path; a plug-in is always a file.
  std::string file = path.find('/') == std::string::npos ? "./" + path : path;
  dlerror();
  void* library = dlopen(file.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (!library) {
    const char* why = dlerror();
    error = why ? why : "unknown reason";
  }
  return library;
}

void* symbol(void* library, const char* name, std::string* error) {
  dlerror();
  void* found = dlsym(library, name);
  if (!found && error) {
    const char* why = dlerror();
    *error = why ? why : "symbol is null";
  }
  return found;
}

void close(void* library) { dlclose(library); }

}  // namespace plugin_library
