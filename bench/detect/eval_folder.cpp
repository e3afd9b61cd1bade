// Runs the detector over every .jpg / .png of a folder and writes the detections as a TSV for a
// face-detection scorer: image, x, y, w, h, score (percent, as facedetect_cnn reports it).
//   detect_eval_folder FOLDER [--model FILE.onnx] [--upscale-small] > detections.tsv
// --model runs another YuNet file instead of the embedded one. --upscale-small adds a second pass
// over the image enlarged 2x whose faces under kSmallFace pixels join the first pass's (the model
// finds faces of about 10 px poorly at their own size).
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "detect/detector.h"
#include "photo.h"

namespace {

constexpr float kSmallFace = 20;

// Bilinear 2x enlargement (pixel centres kept).
Photo enlarged(const Photo& src) {
  Photo out = canvas(src.width * 2, src.height * 2, 0);
  for (int y = 0; y < out.height; ++y) {
    const float sy = std::clamp((y + 0.5f) / 2 - 0.5f, 0.f, (float)src.height - 1);
    const int y0 = (int)sy, y1 = std::min(y0 + 1, src.height - 1);
    const float fy = sy - y0;
    for (int x = 0; x < out.width; ++x) {
      const float sx = std::clamp((x + 0.5f) / 2 - 0.5f, 0.f, (float)src.width - 1);
      const int x0 = (int)sx, x1 = std::min(x0 + 1, src.width - 1);
      const float fx = sx - x0;
      for (int c = 0; c < 3; ++c) {
        auto px = [&](int xx, int yy) { return (float)src.bgr[((size_t)yy * src.width + xx) * 3 + c]; };
        const float v = (px(x0, y0) * (1 - fx) + px(x1, y0) * fx) * (1 - fy) + (px(x0, y1) * (1 - fx) + px(x1, y1) * fx) * fy;
        out.bgr[((size_t)y * out.width + x) * 3 + c] = (uint8_t)std::lround(v);
      }
    }
  }
  return out;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: %s FOLDER [--model FILE.onnx] [--upscale-small]\n", argv[0]);
    return 2;
  }
  std::unique_ptr<detect::Network> owned;
  bool upscale = false;
  for (int i = 2; i < argc; ++i) {
    if (!std::strcmp(argv[i], "--upscale-small")) {
      upscale = true;
    } else if (!std::strcmp(argv[i], "--model") && i + 1 < argc) {
      std::ifstream f(argv[++i], std::ios::binary);
      std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
      std::string error;
      owned = detect::load_network(bytes, detect::best_kernels(), true, false, &error);
      if (!owned) {
        std::fprintf(stderr, "%s: %s\n", argv[i], error.c_str());
        return 1;
      }
    } else {
      std::fprintf(stderr, "unknown argument %s\n", argv[i]);
      return 2;
    }
  }
  std::vector<std::filesystem::path> files;
  for (const auto& e : std::filesystem::directory_iterator(argv[1])) {
    const std::string ext = e.path().extension().string();
    if (ext == ".jpg" || ext == ".png") files.push_back(e.path());
  }
  std::sort(files.begin(), files.end());
  std::printf("image\tx\ty\tw\th\tscore\n");
  std::vector<detect::Candidate> faces, small, all;
  std::vector<uint32_t> order;
  for (const auto& path : files) {
    const Photo p = load_photo(path.string());
    if (p.empty()) continue;
    detect::detect_faces(p.image(), faces, owned.get());
    if (upscale) {
      const Photo big = enlarged(p);
      detect::detect_faces(big.image(), small, owned.get());
      all = faces;
      for (detect::Candidate c : small) {
        if (c.x1 - c.x0 >= 2 * kSmallFace) continue;
        c.x0 /= 2; c.y0 /= 2; c.x1 /= 2; c.y1 /= 2;
        for (float& k : c.kp) k /= 2;
        all.push_back(c);
      }
      detect::select_faces(all, detect::kNmsIou, detect::kTopK, detect::kMaxFaces, order, faces);
    }
    const std::string name = path.filename().string();
    if (faces.empty()) std::printf("%s\t\t\t\t\t\n", name.c_str());
    for (const auto& f : faces)
      std::printf("%s\t%d\t%d\t%d\t%d\t%d\n", name.c_str(), (int)f.x0, (int)f.y0, (int)(f.x1 - f.x0), (int)(f.y1 - f.y0),
                  (int)(f.score * 100));
  }
  return 0;
}
