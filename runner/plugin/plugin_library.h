// A plug-in's shared library, opened by path (UTF-8) with its symbols looked up by name: dlopen on
// Linux (plugin_library_linux.cpp), LoadLibraryExW on Windows (plugin_library_windows.cpp).
#pragma once
#include <string>

namespace plugin_library {

// nullptr on failure, with the system's reason in `error`. A bare file name means the current folder.
void* open(const std::string& path, std::string& error);
// nullptr when the library has no such symbol, with the reason in `error` when one is given.
void* symbol(void* library, const char* name, std::string* error = nullptr);
void close(void* library);

}  // namespace plugin_library
