// Renders every look of the face effect over photographs into PNG files, with the faces the
// detector finds in each photograph (at the default Min_Confidence) injected as face records (no
// tracking, no smoothing).
//   render_looks OUT_DIR WIDTHxHEIGHT PHOTO...
// writes OUT_DIR/<photo>_<style index>.png; each photograph is cropped to the output's aspect
// around its faces. `render_looks --styles` lists the looks, one per line, in index order.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "detect/facedetect_cnn.h"
#include "face.h"
#include "gl_frame.h"
#include "headless_gl.h"
#include "in_process_plugin.h"
#include "probe_face.h"
#include "stb_image.h"
#include "stb_image_write.h"

namespace {

struct Photo {
  int w = 0, h = 0;
  std::vector<gltest::Rgba8> px;  // top row first
};

struct Crop {
  int x = 0, y = 0, w = 0, h = 0;
};

Photo Load(const std::string& path) {
  Photo p;
  int n = 0;
  unsigned char* data = stbi_load(path.c_str(), &p.w, &p.h, &n, 4);
  if (!data) return {};
  p.px.assign(reinterpret_cast<gltest::Rgba8*>(data), reinterpret_cast<gltest::Rgba8*>(data) + size_t(p.w) * p.h);
  stbi_image_free(data);
  return p;
}

// Detector results in photo pixels: score, box x y w h, eye 1, eye 2, nose, mouth (x, y each).
std::vector<std::array<short, 13>> Detect(const Photo& p) {
  std::vector<unsigned char> bgr(size_t(p.w) * p.h * 3);
  for (size_t i = 0; i < p.px.size(); ++i) {
    bgr[3 * i] = p.px[i].b;
    bgr[3 * i + 1] = p.px[i].g;
    bgr[3 * i + 2] = p.px[i].r;
  }
  std::vector<unsigned char> buffer(kFaceDetectBufferSize);
  int* result = facedetect_cnn(buffer.data(), bgr.data(), p.w, p.h, p.w * 3);
  std::vector<std::array<short, 13>> faces;
  for (int i = 0; i < (result ? *result : 0); ++i) {
    const short* f = reinterpret_cast<const short*>(result + 1) + 16 * i;
    if (f[0] < 45) continue;  // the effect's default Min_Confidence
    std::array<short, 13> r;
    std::copy_n(f, 13, r.begin());
    faces.push_back(r);
  }
  return faces;
}

// The largest window of the output's aspect, centred on the faces as far as the photo allows.
Crop CropAround(const Photo& p, const std::vector<std::array<short, 13>>& faces, double aspect) {
  double cx = p.w / 2.0, cy = p.h / 2.0;
  if (!faces.empty()) {
    cx = cy = 0;
    for (const auto& f : faces) cx += f[1] + f[3] / 2.0, cy += f[2] + f[4] / 2.0;
    cx /= double(faces.size()), cy /= double(faces.size());
  }
  Crop c;
  c.w = std::min(p.w, int(p.h * aspect + 0.5));
  c.h = std::min(p.h, int(c.w / aspect + 0.5));
  c.x = std::clamp(int(cx - c.w / 2.0), 0, p.w - c.w);
  c.y = std::clamp(int(cy - c.h / 2.0), 0, p.h - c.h);
  return c;
}

// Face records in the crop's texture coordinates (v up), boxes enlarged by Box_Pad as the effect does.
std::vector<facetest::FaceRecord> Records(const std::vector<std::array<short, 13>>& faces, const Crop& c,
                                          float boxPad) {
  auto u = [&](float x) { return (x - c.x) / float(c.w); };
  auto v = [&](float y) { return 1.f - (y - c.y) / float(c.h); };
  std::vector<facetest::FaceRecord> out;
  for (size_t i = 0; i < faces.size() && i < size_t(face::kMaxFaces); ++i) {
    const auto& f = faces[i];
    float x0 = u(f[1]), x1 = u(f[1] + f[3]), y0 = v(f[2] + f[4]), y1 = v(f[2]);
    float pu = (x1 - x0) * boxPad * 0.5f, pv = (y1 - y0) * boxPad * 0.5f;
    out.push_back({{x0 - pu, y0 - pv, x1 + pu, y1 + pv},
                   {1.f, float(i), f[0] / 100.f, 3.f},
                   {u(f[5]), v(f[6]), u(f[7]), v(f[8])},
                   {u(f[9]), v(f[10]), u(f[11]), v(f[12])}});
  }
  return out;
}

}  // namespace

int main(int argc, char** argv) {
  const char* usage =
      "usage: render_looks OUT_DIR WIDTHxHEIGHT PHOTO...   every Style over each photo, PNGs into OUT_DIR\n"
      "       render_looks --styles                         the Style entries, one a line\n";
  if (argc == 2 && (std::string(argv[1]) == "--help" || std::string(argv[1]) == "-h")) {
    std::fputs(usage, stdout);
    return 0;
  }
  if (argc == 2 && std::string(argv[1]) == "--styles") {
    for (const std::string& s : face::kStyles) std::printf("%s\n", s.c_str());
    return 0;
  }
  int w = 0, h = 0;
  if (argc < 4 || std::sscanf(argv[2], "%dx%d", &w, &h) != 2 || w < 16 || h < 16 || w > 8192 || h > 8192) {
    std::fputs(usage, stderr);
    return 2;
  }
  setenv("FX_DEMO_CLOCK", "1", 1);  // time follows the host time we set, so every run is the same
  HeadlessGL gl;
  if (!gl.create(4, 1) || !load_gl_entry_points()) {
    std::fprintf(stderr, "no GL context: %s\n", gl.error().c_str());
    return 1;
  }
  std::filesystem::create_directories(argv[1]);
  gltest::OutputTarget out(w, h);
  out.Bind();
  testsupport::InProcessInstance instance(w, h);
  if (!instance.ok()) return 1;
  for (int a = 3; a < argc; ++a) {
    Photo photo = Load(argv[a]);
    if (photo.px.empty()) {
      std::fprintf(stderr, "cannot read %s\n", argv[a]);
      return 1;
    }
    auto faces = Detect(photo);
    Crop c = CropAround(photo, faces, double(w) / h);
    facetest::gFaces = Records(faces, c, 0.25f);
    std::vector<gltest::Rgba8> cropped(size_t(c.w) * c.h);
    for (int y = 0; y < c.h; ++y)  // rows bottom to top for GL
      std::copy_n(&photo.px[size_t(c.y + c.h - 1 - y) * photo.w + c.x], c.w, &cropped[size_t(y) * c.w]);
    gltest::InputTexture input(c.w, c.h, cropped);
    std::string stem = std::filesystem::path(argv[a]).stem().string();
    std::printf("%s: %zu faces\n", stem.c_str(), facetest::gFaces.size());
    for (size_t style = 0; style < face::kStyles.size(); ++style) {
      instance.Set("Style", float(style));
      instance.SetTime(2.25);
      out.Bind();
      if (!instance.Process(input.desc(), out.fbo())) return 1;
      std::vector<gltest::Rgba8> px = out.Read();
      std::vector<gltest::Rgba8> rows(px.size());
      for (int y = 0; y < h; ++y) std::copy_n(&px[size_t(h - 1 - y) * w], w, &rows[size_t(y) * w]);
      char name[64];
      std::snprintf(name, sizeof name, "%s_%02zu.png", stem.c_str(), style);
      std::string path = (std::filesystem::path(argv[1]) / name).string();
      if (!stbi_write_png(path.c_str(), w, h, 4, rows.data(), w * 4)) return 1;
    }
  }
  return 0;
}
