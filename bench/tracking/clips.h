// Footage with known truth, made from still photographs: every frame is a view of one photograph
// (or a mix of two, for a cross-fade) through a known camera, so every face's box is known in every
// frame.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "mot_metrics.h"

namespace tracking {

struct Photo {
  std::string name;
  int width = 0, height = 0;
  std::vector<uint8_t> rgb;  // rows top-down
  std::vector<Box> faces;    // truth, in the photo's pixels (top-left origin)
};

// Loads an image; false when it cannot be read.
bool LoadPhoto(const std::string& path, Photo& out);
// Adds the faces of `truthTsv` (image, x, y, w, h) listed for the photo's file name.
void AddTruth(const std::string& truthTsv, Photo& photo);

// The camera of one frame: the output pixel (x, y) from the top-left shows the photo's point
// (centreX + (x + 0.5 - W / 2) scale, centreY + (y + 0.5 - H / 2) scale).
struct View {
  int photo = 0;
  float centreX = 0, centreY = 0, scale = 1;  // scale: photo pixels per output pixel
};

struct FrameSpec {
  View view, other;  // `other` shows through with weight `mix` (a cross-fade)
  float mix = 0;
  bool cut = false;  // another shot starts with this frame
};

struct Clip {
  std::string name;
  bool continuous = true;  // no cut in it
  bool compressed = false; // through H.264 and back, as footage is
  float speedX = 0;        // known camera speed in output pixels per frame (the picture moves by -speedX)
  std::vector<FrameSpec> frames;
};

// Renders a frame into RGBA rows bottom-up (a host texture's order), W x H, opaque; outside the
// photo is black.
void RenderFrame(const std::vector<Photo>& photos, const FrameSpec& f, int w, int h, std::vector<uint8_t>& rgba);

// The truth of a frame in output pixels (top-left origin): the faces of the view that shows with
// weight at least one half, their ids photo * 1000 + index. Faces under `minSide` output pixels
// (the geometric mean of width and height) or with less than half their area inside the frame are
// ignored rather than scored.
FrameTruth TruthOf(const std::vector<Photo>& photos, const FrameSpec& f, int w, int h, float minSide);

// Sends frames through ffmpeg (libx264 at `crf`) and back, as compressed footage looks; false when
// ffmpeg fails.
bool ThroughH264(std::vector<std::vector<uint8_t>>& frames, int w, int h, int crf);

}  // namespace tracking
