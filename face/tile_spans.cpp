/*
 * Splits the tile grid into rectangles to draw, one list for tiles that hold faces and one for the
 * rest. TileSpans merges equal runs of neighbouring rows, and BoundedDraws falls back to coarser
 * splits when the two lists together exceed the limit.
 */
#include "tile_spans.h"

#include <algorithm>

namespace face {

std::vector<TileSpan> TileSpans(const FaceTiles& tiles, bool withFaces) {
  std::vector<TileSpan> spans;
  if (tiles.cols < 1 || tiles.rows < 1 || tiles.bits.size() != size_t(tiles.cols) * size_t(tiles.rows)) return spans;
  std::vector<size_t> below, here;  // the spans holding the runs of the row below and of this row, left to right
  for (int row = 0; row < tiles.rows; ++row) {
    here.clear();
    const float* cells = tiles.bits.data() + size_t(row) * size_t(tiles.cols);
    size_t k = 0;
    for (int col = 0; col < tiles.cols;) {
      if ((cells[col] != 0.f) != withFaces) {
        ++col;
        continue;
      }
      const int start = col;
      while (col < tiles.cols && (cells[col] != 0.f) == withFaces) ++col;
      while (k < below.size() && spans[below[k]].col < start) ++k;
      // A run extends the span above only if start and width both match: rows 1 1 0 and 1 1 0 give
      // one span of 2 x 2, while 1 1 0 over 1 0 0 gives two. Runs go left to right, so k never
      // needs to move back.
      if (k < below.size() && spans[below[k]].col == start && spans[below[k]].cols == col - start) {
        ++spans[below[k]].rows;
        here.push_back(below[k++]);
      } else {
        spans.push_back({start, row, col - start, 1});
        here.push_back(spans.size() - 1);
      }
    }
    // Only spans that reach this row can grow in the next one.
    below.swap(here);
  }
  return spans;
}

MainPassDraws BoundedDraws(const FaceTiles& tiles, size_t maxDraws) {
  MainPassDraws draws{TileSpans(tiles, true), TileSpans(tiles, false)};
  if (draws.withFaces.size() + draws.faceless.size() <= maxDraws) return draws;
  // Bands of whole rows: a row holding any face's tile is drawn by the look's program.
  FaceTiles rows = tiles;
  for (int row = 0; row < rows.rows; ++row) {
    float* cells = rows.bits.data() + size_t(row) * size_t(rows.cols);
    const bool any = std::any_of(cells, cells + rows.cols, [](float c) { return c != 0.f; });
    std::fill(cells, cells + rows.cols, any ? 1.f : 0.f);
  }
  draws = {TileSpans(rows, true), TileSpans(rows, false)};
  if (draws.withFaces.size() + draws.faceless.size() <= maxDraws) return draws;
  // Last resort: one draw over the whole grid with the face program.
  return {{TileSpan{0, 0, tiles.cols, tiles.rows}}, {}};
}

}  // namespace face
