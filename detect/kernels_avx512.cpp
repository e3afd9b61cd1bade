// AVX-512 build of the kernels: GEMMs, depthwise rows, row pools and upsampling adds on 512-bit
// vectors (GEMM panels of 16 output channels) where the channels fill them, 256-bit otherwise.
// One-vector GEMM tiles are 12 pixels tall: at 16 the 3x3 stem ran 11 % slower.
#include <cmath>
#define KERNEL_NS avx512
#define KERNEL_NAME "avx512"
#define KERNEL_WIDE
#define TILE_ROWS_1 12
#define TILE_ROWS_2 12
#define TILE_ROWS_3 8
#define TILE_ROWS_4 6
#include "kernels_impl.inc"
