// The detector against its reference figures: the network's tensors layer by layer on a small
// input, the float records of a float64 run of the same model, and libfacedetection's records on
// three photographs.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <tuple>

#include "detect/detector.h"
#include "detect/facedetect_cnn.h"
#include "goldens.h"
#include "photo.h"

namespace {

const Goldens& goldens() {
  static const Goldens g = load_goldens(DETECT_DATA("yunet-goldens.tsv"));
  return g;
}

// The 160x96 input of the tensor rows: nearest samples of sergey.png.
Photo tensor_input(const Photo& sergey) {
  Photo p = canvas(160, 96, 0);
  for (int y = 0; y < 96; ++y)
    for (int x = 0; x < 160; ++x)
      std::copy_n(&sergey.bgr[((size_t)(y * 600 / 96) * 600 + x * 600 / 160) * 3], 3, &p.bgr[((size_t)y * 160 + x) * 3]);
  return p;
}

// A tensor of a finished run, read in the reference's layout.
struct TensorView {
  int value = -1;
  detect::Act act;
  int channels = 0, first = 0;
  bool sigmoid = false, output = false;
  double at(const std::vector<int>& i) const {
    const size_t cell = output ? (size_t)i[0] : (size_t)i[1] * act.w + i[2];
    const int c = output ? i[1] : i[0];
    const double v = act.p[cell * act.cs + first + c];
    return sigmoid ? 1 / (1 + std::exp(-v)) : v;
  }
  template <class F> void each(F f) const {
    for (int cell = 0; cell < act.h * act.w; ++cell)
      for (int c = 0; c < channels; ++c) f(output ? at({cell, c}) : at({c, cell / act.w, cell % act.w}));
  }
};

bool find_tensor(const detect::Network& net, const detect::Plan& plan, float* base, const std::string& name, TensorView& t) {
  const detect::Graph& g = net.graph();
  for (const detect::Head& h : g.heads) {
    using H = detect::Head;
    const std::tuple<const char*, const detect::HeadOutput*, int> outs[] = {
        {"cls", &h.cls, H::kClsChannels}, {"obj", &h.obj, H::kObjChannels}, {"bbox", &h.box, H::kBoxChannels}, {"kps", &h.kps, H::kKpsChannels}};
    for (auto [kind, o, channels] : outs)
      if (name == std::string(kind) + "_" + std::to_string(h.stride)) {
        t = {o->value, net.view(plan, base, o->value), channels, o->channel, name[0] == 'c' || name[0] == 'o', true};
        return true;
      }
  }
  for (size_t v = 0; v < g.names.size(); ++v)
    if (g.names[v] == name) {
      t = {(int)v, net.view(plan, base, (int)v), g.channels[v], 0, false, false};
      return true;
    }
  return false;
}

double relative_error(double got, double want) { return std::fabs(got - want) / std::max(std::fabs(want), 0.1); }

TEST(DetectorGoldenTest, TensorsMatchTheReferenceLayerByLayer) {
  ASSERT_GT(goldens().tensors.size(), 100u);
  Photo sergey = load_photo(DETECT_DATA("sergey.png"));
  ASSERT_FALSE(sergey.empty());
  const Photo input = tensor_input(sergey);
  long sum = 0;
  for (uint8_t b : input.bgr) sum += b;
  ASSERT_EQ(sum, 5746282) << "the reference's input";
  std::vector<float> scratch;
  for (const detect::KernelSet* k : detect::supported_kernels()) {
    SCOPED_TRACE(k->name);
    auto net = detect::load_network(detect::embedded_model(), *k, /*chains=*/false);
    ASSERT_TRUE(net);
    const detect::Plan plan = net->plan(96, 160);
    ASSERT_TRUE(plan.valid);
    detect::Arena arena;
    float* base = arena.reserve(plan.floats);
    detect::fill_input(input.image(), 1.0, base + plan.offsets[net->graph().input], 96, 160, scratch);
    // Layer by layer: the arena reuses a tensor's space once its last reader has run, so each
    // tensor is checked right after the layer that makes it.
    const auto& layers = net->graph().layers;
    size_t checked = 0;
    for (size_t i = 0; i < layers.size(); ++i) {
      net->run_layer(i, plan, base);
      for (const TensorRow& row : goldens().tensors) {
        TensorView t;
        ASSERT_TRUE(find_tensor(*net, plan, base, row.tensor, t)) << row.tensor;
        if (t.value != layers[i].out) continue;
        SCOPED_TRACE(row.tensor + " " + row.stat);
        ++checked;
        double got = 0;
        if (row.stat == "at" || row.stat == "argmax") {
          got = t.at(row.index);
        } else {
          double lo = INFINITY, hi = -INFINITY, total = 0;
          long n = 0;
          t.each([&](double v) { lo = std::min(lo, v); hi = std::max(hi, v); total += v; ++n; });
          got = row.stat == "min" ? lo : row.stat == "max" ? hi : total / n;
        }
        EXPECT_LE(relative_error(got, row.value), 1e-4) << got << " against " << row.value;
      }
    }
    EXPECT_EQ(checked, goldens().tensors.size());
  }
}

int16_t at(const unsigned char* buffer, int record, int field) {
  int16_t v;
  std::memcpy(&v, buffer + 4 + 32 * record + 2 * field, 2);
  return v;
}

struct PhotoCase { const char* name; std::string path; };
const PhotoCase kPhotos[] = {{"sergey.png", DETECT_DATA("sergey.png")},
                             {"astronaut.png", DETECT_PHOTO("astronaut.png")},
                             {"messi5.jpg", DETECT_PHOTO("messi5.jpg")}};

// facedetect_cnn's records as 15 values each.
std::vector<std::vector<int>> records(const Photo& p) {
  std::vector<unsigned char> buffer(kFaceDetectBufferSize);
  int* r = facedetect_cnn(buffer.data(), const_cast<unsigned char*>(p.bgr.data()), p.width, p.height, p.width * 3);
  std::vector<std::vector<int>> out;
  for (int i = 0; r && i < *r; ++i) {
    std::vector<int> rec;
    for (int f = 0; f < 15; ++f) rec.push_back(at(buffer.data(), i, f));
    out.push_back(rec);
  }
  return out;
}

// A network's records, as facedetect_cnn would write them.
std::vector<std::vector<int>> records(const Photo& p, const detect::Network& net) {
  std::vector<detect::Candidate> faces;
  detect::detect_faces(p.image(), faces, &net);
  std::vector<std::vector<int>> out;
  for (const detect::Candidate& f : faces) {
    int16_t rec[15];
    detect::to_record(f, rec);
    out.emplace_back(rec, rec + 15);
  }
  return out;
}

const detect::Network& full_precision() {
  static auto net = detect::load_network(detect::embedded_model(), detect::best_kernels());
  return *net;
}

// Every reference record is matched by one of ours (in any order: near-equal scores may swap)
// within `score_tol` points and `px_tol` pixels, and no record is left over.
void expect_same_faces(const std::vector<std::vector<int>>& got, const std::vector<std::vector<int>>& want, int score_tol, int px_tol) {
  ASSERT_EQ(got.size(), want.size());
  std::vector<bool> used(got.size(), false);
  for (size_t i = 0; i < want.size(); ++i) {
    bool matched = false;
    for (size_t j = 0; j < got.size() && !matched; ++j) {
      if (used[j] || std::abs(got[j][0] - want[i][0]) > score_tol) continue;
      bool close = true;
      for (int f = 1; f < 15; ++f) close &= std::abs(got[j][f] - want[i][f]) <= px_tol;
      if (close) matched = used[j] = true;
    }
    EXPECT_TRUE(matched) << "reference record " << i << " (score " << want[i][0] << " at " << want[i][1] << ", " << want[i][2] << ")";
  }
}

// With its weights rounded as the library's, the detector gives the library's records: the same
// values in the same order.
TEST(DetectorGoldenTest, RecordsAreLibfacedetections) {
  for (const PhotoCase& c : kPhotos) {
    SCOPED_TRACE(c.name);
    Photo p = load_photo(c.path);
    ASSERT_FALSE(p.empty()) << "run scripts/setup.sh to fetch the test photographs";
    ASSERT_TRUE(goldens().lfd.count(c.name));
    const auto& want = goldens().lfd.at(c.name);
    auto expect_records = [&](const std::vector<std::vector<int>>& got) {
      ASSERT_EQ(got.size(), want.size());
      for (size_t i = 0; i < want.size(); ++i) EXPECT_EQ(got[i], want[i]) << "record " << i;
    };
    expect_records(records(p));
    // Every kernel build, its chains included, gives the same records.
    for (const detect::KernelSet* k : detect::supported_kernels()) {
      SCOPED_TRACE(k->name);
      auto net = detect::load_network(detect::embedded_model(), *k, true, false, nullptr, detect::kLibfacedetectionDigits);
      ASSERT_TRUE(net);
      expect_records(records(p, *net));
    }
  }
}

TEST(DetectorGoldenTest, RecordsMatchTheOnnxReference) {
  for (const PhotoCase& c : kPhotos) {
    SCOPED_TRACE(c.name);
    Photo p = load_photo(c.path);
    ASSERT_FALSE(p.empty());
    // Float32 against float64: a value on a truncation boundary may land one below or above.
    expect_same_faces(records(p, full_precision()), goldens().onx.at(c.name), 1, 1);
  }
}

TEST(DetectorGoldenTest, FloatFaceMatchesTheOnnxReference) {
  Photo p = load_photo(DETECT_DATA("sergey.png"));
  ASSERT_FALSE(p.empty());
  std::vector<detect::Candidate> faces;
  detect::detect_faces(p.image(), faces, &full_precision());
  ASSERT_EQ(faces.size(), 1u);
  const std::vector<double>& want = goldens().onx_float;
  ASSERT_EQ(want.size(), 15u);
  const detect::Candidate& f = faces[0];
  const float got[15] = {f.score, f.x0, f.y0, f.x1, f.y1, f.kp[0], f.kp[1], f.kp[2], f.kp[3], f.kp[4],
                         f.kp[5], f.kp[6], f.kp[7], f.kp[8], f.kp[9]};
  for (int i = 0; i < 15; ++i) EXPECT_LE(std::fabs(got[i] - want[i]) / std::fabs(want[i]), 1e-3) << "value " << i;
}

}  // namespace
