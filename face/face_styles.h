// The Style entries, in option order: the index is what the shader and the CPU compare.
#pragma once
#include <string>
#include <vector>

namespace face {

inline const std::vector<std::string> kStyles = {"Surveillance", "Crowd Color", "Eye Clone", "Circuit",
                                                 "Panels",       "Eye Band",    "Measure",   "Mesh",
                                                 "Feature Hack", "Flower Veil", "Face Card"};
inline constexpr int kStyleEyeClone = 2;
inline constexpr int kStyleFaceCard = 10;
inline constexpr int kDefaultStyle = 8;  // Feature Hack

}  // namespace face
