// Baseline x86-64 / any-CPU build of the kernels.
#include <cmath>
#define KERNEL_NS portable
#define KERNEL_NAME "portable"
#define KERNEL_HALVES
#define TILE_ROWS_1 6
#define TILE_ROWS_2 3
#define TILE_ROWS_3 2
#define TILE_ROWS_4 1
#include "kernels_impl.inc"
