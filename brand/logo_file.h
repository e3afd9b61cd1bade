// Which logo file to show: the cleaned text of the Logo parameter, or else the first of the usual
// logo names found in the user's OrvelFX folders; and the stamp that tells when that file changed.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace brand {

// File names searched in each user folder, in order.
inline constexpr const char* kLogoFileNames[] = {"logo.png", "Logo.png", "LOGO.png", "logo.jpg", "logo.jpeg", "Logo.jpg"};

// The Logo parameter's text as a path: trailing line breaks, spaces and quotes dropped, leading spaces
// and quotes dropped, then a "file://" prefix removed (what hosts paste or drop into file fields).
std::string clean_logo_text(std::string_view text);

// modification seconds x 1000003 + size + 1, wrapping; 0 when the file's status cannot be read (and
// for an empty path). Any change of time or size changes the stamp.
int64_t file_stamp(const std::string& path);

// folder + name for the first folder, then the first name in kLogoFileNames order, whose file status
// can be read; empty when there is none.
std::string find_logo_file(const std::vector<std::string>& folders);

}  // namespace brand
