// Fitting a picture into an output of another shape: kept whole with transparent bars (pad), filling
// the output with the overhang cut off (crop), or stretched to it. Pure functions on RGBA8 pictures.
#pragma once
#include "images.h"

enum class Fit { pad, crop, stretch };

// "pad", "crop" or "stretch"; false for anything else.
bool parse_fit(const char* text, Fit& out);

// Where the picture lands in a w x h output, in output pixels (pad: inside it; crop: over it).
struct FitPlacement {
  double x = 0, y = 0, width = 0, height = 0;
};
FitPlacement fit_placement(int picture_w, int picture_h, int w, int h, Fit fit);

// The picture resampled into a w x h output by `fit` (tent filter: bilinear when enlarging, averaging
// every covered pixel when reducing). The pixels must be premultiplied, so that transparent ones add
// no colour; outside the picture the output is transparent black. Same input, same output, bit for bit.
void fit_picture(const Image& picture, int w, int h, Fit fit, Image& out);
