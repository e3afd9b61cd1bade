// Runs the detector over every .jpg / .png of a folder and writes the detections as a TSV for a
// face-detection scorer: image, x, y, w, h, score (percent, as facedetect_cnn reports it).
//   detect_eval_folder FOLDER [--vote | --model FILE.onnx [--digits D]] [--scale S] [--mirror] [--raw]
//       > detections.tsv
// --vote runs the three voting passes (detect::Passes::vote) instead of the single one. --model
// runs another YuNet file instead of the embedded one, its weights rounded to D significant digits
// when given. --scale runs the network over the
// image resampled by S (2: bilinear enlargement, below 1: area average); boxes come back in the
// image's pixels. --mirror runs it over the mirrored image (the mirrored pass of the vote). --raw prints float boxes and scores
// (0..1), for fusing passes offline.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "detect/detector.h"
#include "photo.h"

namespace {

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

const char kUsage[] =
    "usage: detect_eval_folder FOLDER [--vote | --model FILE.onnx [--digits D]] [--scale S] [--mirror] [--raw]\n"
    "Writes the detections in every .jpg and .png of FOLDER as a TSV (image, x, y, w, h, score) on standard\n"
    "output, for a face-detection scorer.\n"
    "  --vote          the three voting passes instead of the single one\n"
    "  --model F       another YuNet ONNX file instead of the embedded one\n"
    "  --digits D      with --model: round its weights to D significant digits\n"
    "  --scale S       run over the picture resampled by S (0 < S <= 4)\n"
    "  --mirror        run over the mirrored picture\n"
    "  --raw           float boxes and scores (0..1)\n";

int run(int argc, char** argv) {
  if (argc >= 2 && (!std::strcmp(argv[1], "--help") || !std::strcmp(argv[1], "-h"))) {
    std::fputs(kUsage, stdout);
    return 0;
  }
  if (argc < 2 || argv[1][0] == '-') {
    std::fputs(kUsage, stderr);
    return 2;
  }
  std::error_code ec;
  if (!std::filesystem::is_directory(argv[1], ec)) {
    std::fprintf(stderr, "detect_eval_folder: %s is not a folder\n", argv[1]);
    return 2;
  }
  std::unique_ptr<detect::Network> owned;
  bool mirror = false, raw = false, vote = false;
  double scale = 1;
  int digits = 0;
  for (int i = 2; i < argc; ++i) {
    if (!std::strcmp(argv[i], "--vote")) {
      vote = true;
    } else if (!std::strcmp(argv[i], "--mirror")) {
      mirror = true;
    } else if (!std::strcmp(argv[i], "--raw")) {
      raw = true;
    } else if (!std::strcmp(argv[i], "--scale") && i + 1 < argc) {
      scale = std::atof(argv[++i]);
      if (!(scale > 0 && scale <= 4)) {
        std::fprintf(stderr, "--scale: 0 < S <= 4\n");
        return 2;
      }
    } else if (!std::strcmp(argv[i], "--digits") && i + 1 < argc) {
      digits = std::atoi(argv[++i]);
    } else if (!std::strcmp(argv[i], "--model") && i + 1 < argc) {
      std::ifstream f(argv[++i], std::ios::binary);
      std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
      std::string error;
      owned = detect::load_network(bytes, detect::best_kernels(), true, false, &error, digits);
      if (!owned) {
        std::fprintf(stderr, "%s: %s\n", argv[i], error.c_str());
        return 1;
      }
    } else {
      std::fprintf(stderr, "detect_eval_folder: unknown argument %s (see --help)\n", argv[i]);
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
  std::vector<detect::Candidate> faces;
  for (const auto& path : files) {
    Photo p = load_photo(path.string());
    if (p.empty()) continue;
    double kx = 1, ky = 1;
    if (scale == 2) {
      p = enlarged(p);
      kx = ky = 0.5;
    } else if (scale != 1) {
      const int w = std::max(1, (int)std::lround(p.width * scale)), h = std::max(1, (int)std::lround(p.height * scale));
      kx = (double)p.width / w;
      ky = (double)p.height / h;
      p = resized(p, w, h);
    }
    if (vote)
      detect::detect_faces(p.image(), faces, detect::Passes::vote);
    else
      detect::detect_faces(p.image(), faces, owned.get(), mirror);
    const std::string name = path.filename().string();
    if (faces.empty()) std::printf("%s\t\t\t\t\t\n", name.c_str());
    for (auto f : faces) {
      f.x0 *= kx; f.x1 *= kx; f.y0 *= ky; f.y1 *= ky;
      if (raw)
        std::printf("%s\t%.3f\t%.3f\t%.3f\t%.3f\t%.5f\n", name.c_str(), f.x0, f.y0, f.x1 - f.x0, f.y1 - f.y0, f.score);
      else
        std::printf("%s\t%d\t%d\t%d\t%d\t%d\n", name.c_str(), (int)f.x0, (int)f.y0, (int)(f.x1 - f.x0), (int)(f.y1 - f.y0),
                    (int)(f.score * 100));
    }
  }
  return 0;
}

int main(int argc, char** argv) {
  try {
    return run(argc, argv);
  } catch (const std::exception& e) {  // a folder that cannot be read, a photo that vanished
    std::fprintf(stderr, "detect_eval_folder: %s\n", e.what());
    return 1;
  }
}
