// The Style entries, in option order: the index is what the shader and the CPU compare.
#pragma once
#include <string>
#include <vector>

namespace face {

inline const std::vector<std::string> kStyles = {"Surveillance", "Crowd Color", "Eye Clone", "Circuit",
                                                 "Panels",       "Eye Band",    "Measure",   "Mesh",
                                                 "Feature Hack", "Flower Veil", "Face Card"};
inline constexpr int kStyleSurveillance = 0, kStyleCrowdColor = 1, kStyleEyeClone = 2, kStyleCircuit = 3,
                     kStylePanels = 4, kStyleEyeBand = 5, kStyleMeasure = 6, kStyleMesh = 7,
                     kStyleFeatureHack = 8, kStyleFlowerVeil = 9, kStyleFaceCard = 10;
inline constexpr int kDefaultStyle = kStyleFeatureHack;

}  // namespace face
