// The tiles of the main pass that faces can touch, and those they cannot, as few rectangles: the
// look's program draws the first, its faceless program the rest.
#pragma once
#include <vector>

#include "face_tiles.h"

namespace face {

// Whole tiles: columns col .. col + cols - 1, rows row .. row + rows - 1 (row 0 at the bottom).
struct TileSpan {
  int col = 0, row = 0, cols = 0, rows = 0;
};

// The tiles whose face bits are set (`withFaces`) or clear, each exactly once: runs along each row,
// a run joined to the identical run of the row below.
std::vector<TileSpan> TileSpans(const FaceTiles& tiles, bool withFaces);

}  // namespace face
