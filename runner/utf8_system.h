// Command-line arguments and file names in UTF-8 on every system. Linux already works in UTF-8; the
// Windows C runtime hands out argv in the ANSI code page and opens ANSI names, so there the wide
// command line and the wide file functions are used instead (utf8_system_windows.cpp).
#pragma once
#include <cstdio>
#include <string>
#include <vector>

#ifdef _WIN32
std::vector<std::string> utf8_arguments(int argc, char** argv);
std::FILE* open_utf8(const std::string& path, const char* mode);
#else
inline std::vector<std::string> utf8_arguments(int argc, char** argv) { return {argv, argv + argc}; }
inline std::FILE* open_utf8(const std::string& path, const char* mode) { return std::fopen(path.c_str(), mode); }
#endif
