// Test photographs as 8-bit BGR, the detector's input layout.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "detect/sampling.h"

struct Photo {
  int width = 0, height = 0;
  std::vector<uint8_t> bgr;   // rows top-down, width*3 bytes each
  detect::Image image() const { return {bgr.data(), width, height, (long)width * 3}; }
  bool empty() const { return bgr.empty(); }
};

// Decodes a PNG or JPEG; empty when the file cannot be read.
Photo load_photo(const std::string& path);

// Area-resamples `src` to w x h.
Photo resized(const Photo& src, int w, int h);

// `src` mirrored left to right.
Photo mirrored(const Photo& src);

// A w x h canvas of one grey level.
Photo canvas(int w, int h, uint8_t grey);

// Copies `src` onto `dst` with its top-left corner at (x, y).
void paste(Photo& dst, const Photo& src, int x, int y);

struct FaceBox { float x = 0, y = 0, w = 0, h = 0; };

// `background` stretched to w x h with the photo `src` pasted on it, scaled so that its face
// (box `face` in src) is `face_px` wide and centred at (0.4 w, 0.5 h). `truth` receives the face
// box in the scene.
Photo face_scene(const Photo& src, FaceBox face, const Photo& background, int w, int h, float face_px, FaceBox& truth);

// The lower part of astronaut.png (space suit and flag, no face) as a cluttered background.
Photo clutter_background(const Photo& astronaut);

float box_iou(const FaceBox& a, const FaceBox& b);

#define DETECT_DATA(name) GLINTMASK_SOURCE_DIR "/tests/detect/data/" name
#define DETECT_PHOTO(name) GLINTMASK_SOURCE_DIR "/.cache/photos/" name
