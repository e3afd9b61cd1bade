// The model reader: the embedded file reads as YuNet's graph; damaged, hostile or unsupported
// files are refused with a reason that names the problem, never read out of bounds.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "detect/graph.h"
#include "detect/models.h"
#include "detect/onnx.h"

namespace {

using Bytes = std::vector<uint8_t>;

// A copy of its own for each caller, so a test can overwrite or cut bytes without touching the
// embedded model.
Bytes embedded() {
  auto m = detect::embedded_model();
  return Bytes(m.begin(), m.end());
}

// Protobuf encoding, for hand-made files.
void varint(Bytes& b, uint64_t v) {
  // Seven bits go out per byte, lowest first, with the top bit set while more follow: 300 becomes
  // 0xac 0x02. The body runs before the test so that zero still writes its one byte.
  do {
    b.push_back((uint8_t)((v & 0x7f) | (v > 0x7f ? 0x80 : 0)));
    v >>= 7;
  } while (v);
}
Bytes field(uint32_t number, uint64_t value) {
  Bytes b;
  // The key is the field number shifted left by three, with the wire type in the low bits. Varints
  // are type 0, so nothing is added here.
  varint(b, (uint64_t)number << 3);
  varint(b, value);
  return b;
}
Bytes field(uint32_t number, const Bytes& payload) {
  Bytes b;
  // Wire type 2 marks a length-delimited payload, used alike for text, raw bytes and nested
  // messages. Field 7 gives the key 0x3a, which the malformed cases below also write by hand.
  varint(b, (uint64_t)number << 3 | 2);
  varint(b, payload.size());
  b.insert(b.end(), payload.begin(), payload.end());
  return b;
}
Bytes field(uint32_t number, const std::string& text) { return field(number, Bytes(text.begin(), text.end())); }
// Protobuf messages are plain concatenations of fields, so joining the parts in order makes a
// valid message body.
Bytes cat(std::initializer_list<Bytes> parts) {
  Bytes b;
  for (const Bytes& p : parts) b.insert(b.end(), p.begin(), p.end());
  return b;
}
// A model (ir_version 6, opset 11) around a graph.
Bytes model(const Bytes& graph) { return cat({field(1, 6), field(8, field(2, 11)), field(7, graph)}); }

TEST(OnnxReaderTest, EmbeddedModelIsYunet) {
  detect::OnnxModel m;
  std::string error;
  ASSERT_TRUE(detect::read_onnx(detect::embedded_model(), m, error)) << error;
  EXPECT_EQ(m.nodes.size(), 154u);
  EXPECT_EQ(m.initializers.size(), 134u);
  EXPECT_EQ(m.outputs.size(), 12u);
  detect::Graph g;
  ASSERT_TRUE(detect::parse_onnx(detect::embedded_model(), g, error)) << error;
  EXPECT_EQ(g.stride, 32);
  ASSERT_EQ(g.heads.size(), 3u);
  // The heads must come in order of rising stride: 8, 16, 32.
  for (size_t i = 0; i < 3; ++i) EXPECT_EQ(g.heads[i].stride, 8 << i);
  size_t convs = 0, weights = 0;
  for (const detect::Layer& L : g.layers) {
    convs += L.kind == detect::OpKind::Conv || L.kind == detect::OpKind::Depthwise;
    // Counted over every layer, not just convolutions, so weights attached to another kind of
    // layer would also break the total.
    weights += L.weights.size() + L.bias.size();
  }
  EXPECT_EQ(convs, 53u);
  EXPECT_EQ(weights, 53104u) << "the weight count libfacedetection compiles in";
}

// Changes to the embedded file that keep it well-formed protobuf but leave the supported subset
// (every occurrence of a text changes: op_type fields, a value's name).
TEST(OnnxReaderTest, UnsupportedGraphsAreNamed) {
  // Each replacement is as long as the text it replaces, since a different length would contradict
  // the enclosing length prefixes and fail as malformed instead. The prefix 0x22 is the key of
  // field 4 (op_type) with wire type 2, and the next byte is the text's length. It keeps the match
  // from hitting "Relu" inside node names. The "AvgPool" literal is split because the A would
  // otherwise be read as another digit of the hex escape.
  struct Case { std::string from, to, error; } cases[] = {
      {"\x22\x04Relu", "\x22\x04Selu", "Selu 'Relu_"},
      {"\x22\x07" "MaxPool", "\x22\x07" "AvgPool", "operator not supported"},
      {"asymmetric", "half_pixel", "only nearest, asymmetric, floor sampling"},
      {"cls_8", "cls_9", "output 'cls_9' is not named <kind>_<stride>"},
      {"kps_32", "kpz_32", "output 'kpz_32' is not cls, obj, bbox or kps"},
      {"ceil_mode", "ceil_mod_", ""},   // an unknown attribute is ignored: still reads
  };
  for (const Case& c : cases) {
    Bytes b = embedded();
    auto at = std::search(b.begin(), b.end(), c.from.begin(), c.from.end());
    ASSERT_NE(at, b.end()) << c.from;
    // std::copy returns the position just after the replacement, so the search goes on from there
    // and ends when no occurrence is left.
    for (; at != b.end(); at = std::search(at, b.end(), c.from.begin(), c.from.end())) at = std::copy(c.to.begin(), c.to.end(), at);
    detect::Graph g;
    std::string error;
    EXPECT_EQ(detect::parse_onnx(b, g, error), c.error.empty()) << c.from;
    // For the case that still reads, the expected text is empty, which find locates at position 0,
    // so this check passes whatever error holds.
    EXPECT_NE(error.find(c.error), std::string::npos) << c.from << ": " << error;
    EXPECT_EQ(g.layers.empty(), !c.error.empty()) << "a refused file leaves no graph";
  }
}

TEST(OnnxReaderTest, TruncatedFilesAreRefused) {
  const Bytes b = embedded();
  // The cuts run from an empty file to one that lacks only its last byte, where the outermost
  // length no longer fits.
  for (size_t cut : {size_t{0}, size_t{1}, size_t{9}, size_t{100}, b.size() / 2, b.size() - 1}) {
    detect::Graph g;
    std::string error;
    EXPECT_FALSE(detect::parse_onnx(Bytes(b.begin(), b.begin() + cut), g, error)) << cut;
    EXPECT_FALSE(error.empty()) << cut;
  }
}

TEST(OnnxReaderTest, MalformedMessagesAreRefusedWithAReason) {
  // Data type 1 is FLOAT in a TensorProto. The tensor cases share it so that each is refused for
  // its own defect and not for a missing type.
  const Bytes float_type = field(2, 1);
  // Each file carries one defect, built as small as the reader's checks allow. In the second, 0x80
  // 0x01 announces 128 bytes where one follows; 0x1b is field 3 with wire type 3, a group start.
  // The raw_data case declares two floats (8 bytes) but supplies 4, the typed one declares three
  // and supplies two, and the capped one asks for 2^20 x 2^20 elements without carrying data.
  struct Case { const char* what; Bytes file; std::string error; } cases[] = {
      {"varint of eleven bytes", Bytes(11, 0xff), "malformed model"},
      {"length past the end", cat({field(1, 6), Bytes{0x3a, 0x80, 0x01, 0x00}}), "malformed model"},
      {"group wire type", cat({field(1, 6), Bytes{0x1b}}), "malformed model"},
      {"field number zero", Bytes{0x00, 0x01}, "malformed model"},
      {"no graph", cat({field(1, 6), field(8, field(2, 11))}), "no graph"},
      {"old ir_version", cat({field(1, 2), field(8, field(2, 11)), field(7, Bytes{})}), "unsupported ir_version 2"},
      {"foreign operator set", cat({field(1, 6), field(8, field(1, "com.microsoft")), field(7, Bytes{})}), "operator set"},
      {"raw_data shorter than dims", model(field(5, cat({field(1, 2), float_type, field(8, "w"), field(9, Bytes(4, 0))}))),
       "raw_data size does not match"},
      {"negative dimension", model(field(5, cat({field(1, (uint64_t)-3), float_type, field(9, Bytes{})}))), "dimension out of range"},
      {"elements past the cap", model(field(5, cat({field(1, 1u << 20), field(1, 1u << 20), float_type}))), "larger than the cap"},
      {"external data", model(field(5, cat({field(1, 1), float_type, field(14, 1)}))), "external tensor data"},
      {"double tensor", model(field(5, cat({field(1, 1), field(2, 11), field(10, Bytes(8, 0))}))), "unsupported field"},
      {"typed data count", model(field(5, cat({field(1, 3), float_type, field(4, Bytes(8, 0))}))), "element count does not match"},
      {"graph attribute", model(field(1, cat({field(4, "If"), field(5, cat({field(1, "then"), field(6, Bytes{})}))}))),
       "graphs and string lists are not supported"},
      {"name past the cap", model(field(1, field(4, std::string(300, 'x')))), "longer than the cap"},
      {"no input", model(Bytes{}), "no graph input"},
  };
  for (const Case& c : cases) {
    detect::Graph g;
    std::string error;
    EXPECT_FALSE(detect::parse_onnx(c.file, g, error)) << c.what;
    // Refusal alone is not enough: the message must contain the expected text, which shows that
    // the intended check fired and not an earlier one.
    EXPECT_NE(error.find(c.error), std::string::npos) << c.what << ": " << error;
  }
}

}  // namespace
