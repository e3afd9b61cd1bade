// AVX-512 build of the kernels: GEMMs on 512-bit vectors (panels of 16 output channels), the
// other kernels on 256-bit vectors with 32 registers for taller tiles.
#include <cmath>
#define KERNEL_NS avx512
#define KERNEL_NAME "avx512"
#define KERNEL_WIDE
#define TILE_ROWS_1 16
#define TILE_ROWS_2 12
#define TILE_ROWS_3 8
#define TILE_ROWS_4 6
#include "kernels_impl.inc"
