#include "tile_spans.h"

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
      if (k < below.size() && spans[below[k]].col == start && spans[below[k]].cols == col - start) {
        ++spans[below[k]].rows;
        here.push_back(below[k++]);
      } else {
        spans.push_back({start, row, col - start, 1});
        here.push_back(spans.size() - 1);
      }
    }
    below.swap(here);
  }
  return spans;
}

}  // namespace face
