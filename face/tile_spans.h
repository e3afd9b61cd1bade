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

// The main pass's draws: the spans of the look's program and of its faceless one. Every draw costs
// the host's render thread time on a GPU, so there are at most `maxDraws` of them: TileSpans' while
// both kinds together stay within it; else whole-width bands of rows, those with a tile faces can
// touch drawn by the look's program (which draws the same picture on the others, only slower);
// else, past the bound again, the whole pass by the look's program.
inline constexpr size_t kMaxMainPassDraws = 48;  // with the other passes' draws, at most 64 a frame
struct MainPassDraws {
  std::vector<TileSpan> withFaces, faceless;
};
MainPassDraws BoundedDraws(const FaceTiles& tiles, size_t maxDraws);

}  // namespace face
