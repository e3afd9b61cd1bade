// AVX-512 build of the kernels: 256-bit vectors, but 32 registers allow taller GEMM tiles.
#include <cmath>
#define KERNEL_NS avx512
#define KERNEL_NAME "avx512"
#define TILE_ROWS_1 16
#define TILE_ROWS_2 12
#define TILE_ROWS_3 8
#define TILE_ROWS_4 6
#include "kernels_impl.inc"
