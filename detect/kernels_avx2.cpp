// AVX2 + FMA build of the kernels (16 vector registers).
#include <cmath>
#define KERNEL_NS avx2
#define KERNEL_NAME "avx2"
#define TILE_ROWS_1 12
#define TILE_ROWS_2 6
#define TILE_ROWS_3 4
#define TILE_ROWS_4 3
#include "kernels_impl.inc"
