// The stb image decoder and PNG writer, compiled once for the runner.
#define STB_IMAGE_IMPLEMENTATION
#define STB_IMAGE_WRITE_IMPLEMENTATION
#define STBI_NO_HDR
#include "stb_image.h"
#include "stb_image_write.h"
