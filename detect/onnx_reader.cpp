// ONNX protobuf messages, field numbers from onnx.proto: ModelProto, GraphProto, NodeProto,
// AttributeProto, TensorProto, ValueInfoProto and TypeProto (tensor types only).
#include <cstring>

#include "onnx.h"
#include "protobuf.h"

namespace detect {

// Linear search in which the first of several equal names wins. The pointer refers to an element
// of attributes, so it is good only until that vector changes; null means the node has no such
// attribute.
const OnnxAttribute* OnnxNode::attribute(std::string_view n) const {
  for (const OnnxAttribute& a : attributes)
    if (a.name == n) return &a;
  return nullptr;
}

namespace {

using namespace onnx_limits;
using pb::Field;
using pb::Reader;
using pb::Wire;

// One Context lives for a single read_onnx call and is passed down to each reader, so they share
// the caller's error string and one running count of tensor elements.
struct Context {
  std::string& error;
  size_t total_elements = 0;
  bool fail(std::string why) {
    // Keeps the first message, which is the one set closest to the cause. The constant false
    // result lets callers write return cx.fail(...).
    if (error.empty()) error = std::move(why);
    return false;
  }
};

bool name_of(const Field& f, std::string& out, Context& cx, const char* what) {
  if (f.wire != Wire::Bytes) return cx.fail(std::string(what) + ": not a string");
  if (f.bytes.size() > kMaxNameBytes) return cx.fail(std::string(what) + ": longer than the cap");
  // text() is a view into the file bytes; assign copies it. If the field occurs twice, the later
  // value replaces the earlier one.
  out.assign(f.text());
  return true;
}

// Appends a repeated int64 field, packed or not.
bool ints_of(const Field& f, std::vector<int64_t>& out, size_t cap, Context& cx, const char* what) {
  // Unpacked form: one value per field, so the list grows over repeated calls. The cap is compared
  // with the whole list, not with this field's share of it.
  if (f.wire == Wire::Varint) {
    if (out.size() >= cap) return cx.fail(std::string(what) + ": too many values");
    // Negative numbers travel as 64-bit two's complement, so -1 arrives as 2^64 - 1 and the cast
    // restores it.
    out.push_back((int64_t)f.value);
    return true;
  }
  if (f.wire != Wire::Bytes) return cx.fail(std::string(what) + ": wrong wire type");
  Reader r(f.bytes);
  // An empty packed field is valid and adds nothing.
  while (!r.done()) {
    uint64_t v;
    // varint() reports trouble only through its result and does not set failed(), so the result
    // has to be tested here.
    if (!r.varint(v)) return cx.fail(std::string(what) + ": malformed packed varint");
    if (out.size() >= cap) return cx.fail(std::string(what) + ": too many values");
    out.push_back((int64_t)v);
  }
  return true;
}

// Appends a repeated float field, packed or not.
bool floats_of(const Field& f, std::vector<float>& out, size_t cap, Context& cx, const char* what) {
  if (f.wire == Wire::Fixed32) {
    if (out.size() >= cap) return cx.fail(std::string(what) + ": too many values");
    out.push_back(pb::as_float(f.value));
    return true;
  }
  if (f.wire != Wire::Bytes || f.bytes.size() % 4) return cx.fail(std::string(what) + ": malformed packed floats");
  // The count is known from the byte length (40 bytes are 10 floats), so the cap is tested before
  // any memory is allocated.
  if (out.size() + f.bytes.size() / 4 > cap) return cx.fail(std::string(what) + ": too many values");
  const size_t at = out.size();
  out.resize(at + f.bytes.size() / 4);
  // The guard avoids handing memcpy a null pointer for an empty field. Copying bytes also means
  // the source needs no float alignment.
  if (!f.bytes.empty()) std::memcpy(out.data() + at, f.bytes.data(), f.bytes.size());   // little-endian hosts
  return true;
}

bool varint_of(const Field& f, int64_t& out, Context& cx, const char* what) {
  if (f.wire != Wire::Varint) return cx.fail(std::string(what) + ": wrong wire type");
  out = (int64_t)f.value;
  return true;
}

// Protobuf fields may come in any order, so the loop only gathers them. Whatever depends on type,
// dims and data together is checked after it.
bool read_tensor(std::span<const uint8_t> bytes, OnnxTensor& t, Context& cx) {
  Reader r(bytes);
  Field f;
  // A view into the file, copied only once the element type and count are known.
  std::span<const uint8_t> raw;
  bool has_raw = false;
  int64_t type = 0;
  while (r.next(f)) {
    switch (f.number) {
      case 1: if (!ints_of(f, t.dims, kMaxDims, cx, "tensor dims")) return false; break;
      case 2: if (!varint_of(f, type, cx, "tensor data_type")) return false; break;
      case 3: return cx.fail("tensor segments are not supported");
      case 4: if (!floats_of(f, t.floats, kMaxTensorElements, cx, "tensor float_data")) return false; break;
      case 7: if (!ints_of(f, t.ints, kMaxTensorElements, cx, "tensor int64_data")) return false; break;
      case 8: if (!name_of(f, t.name, cx, "tensor name")) return false; break;
      case 9:
        if (f.wire != Wire::Bytes) return cx.fail("tensor raw_data: not bytes");
        raw = f.bytes;
        // Separates an absent raw_data from an empty one, which is legal for a tensor with a zero
        // dimension.
        has_raw = true;
        break;
      case 5: case 6: case 10: case 11: return cx.fail("tensor data in an unsupported field");
      case 13: case 14: return cx.fail("external tensor data is not supported");
      default: break;   // doc_string and unknown fields
    }
  }
  if (r.failed()) return cx.fail("malformed tensor");
  if (type != kOnnxFloat && type != kOnnxInt64) return cx.fail("tensor '" + t.name + "': unsupported data type " + std::to_string(type));
  t.type = (int)type;
  // Starting at 1 makes a tensor without dims a scalar with one element. Dims 2, 3, 4 give 2, 6,
  // 24. Testing the cap after each factor keeps the running product from growing through many
  // large dims.
  size_t n = 1;
  for (int64_t d : t.dims) {
    if (d < 0 || d > kMaxDim) return cx.fail("tensor '" + t.name + "': dimension out of range");
    n *= (size_t)d;
    if (n > kMaxTensorElements) return cx.fail("tensor '" + t.name + "': larger than the cap");
  }
  const size_t elem = type == kOnnxFloat ? 4 : 8;
  if (has_raw) {
    if (!t.floats.empty() || !t.ints.empty()) return cx.fail("tensor '" + t.name + "': both raw and typed data");
    // A 2x3 tensor needs 24 bytes as float and 48 as int64. This equality is also what keeps the
    // copy below within the resized vector.
    if (raw.size() != n * elem) return cx.fail("tensor '" + t.name + "': raw_data size does not match its dims");
    if (type == kOnnxFloat) t.floats.resize(n);
    else t.ints.resize(n);
    if (n) std::memcpy(type == kOnnxFloat ? (void*)t.floats.data() : (void*)t.ints.data(), raw.data(), raw.size());
  } else if ((type == kOnnxFloat ? t.floats.size() : t.ints.size()) != n ||
             (type == kOnnxFloat ? !t.ints.empty() : !t.floats.empty())) {
    // Without raw data, the vector that matches the type must hold exactly n values and the other
    // must be empty. A float tensor with dims [3] and no data fails here, while one with dims [0]
    // passes.
    return cx.fail("tensor '" + t.name + "': element count does not match its dims");
  }
  // Summed over all tensors of the model, so many tensors that each pass their own cap are still
  // limited together.
  cx.total_elements += n;
  if (cx.total_elements > kMaxTotalElements) return cx.fail("initializers larger than the cap");
  return true;
}

// Stores whichever value fields are present and leaves it to a.type to say which of them counts.
// Since the type may come after the value, it is checked at the end.
bool read_attribute(std::span<const uint8_t> bytes, OnnxAttribute& a, Context& cx) {
  Reader r(bytes);
  Field f;
  int64_t type = 0;
  while (r.next(f)) {
    switch (f.number) {
      case 1: if (!name_of(f, a.name, cx, "attribute name")) return false; break;
      case 20: if (!varint_of(f, type, cx, "attribute type")) return false; break;
      case 2:
        if (f.wire != Wire::Fixed32) return cx.fail("attribute f: wrong wire type");
        // value holds the raw 32 bits, which as_float reinterprets rather than converts:
        // 0x3f800000 becomes 1.0.
        a.f = pb::as_float(f.value);
        break;
      case 3: if (!varint_of(f, a.i, cx, "attribute i")) return false; break;
      case 4: if (!name_of(f, a.s, cx, "attribute s")) return false; break;
      case 7: if (!floats_of(f, a.floats, kMaxAttributeInts, cx, "attribute floats")) return false; break;
      case 8: if (!ints_of(f, a.ints, kMaxAttributeInts, cx, "attribute ints")) return false; break;
      case 5: case 6: case 9: case 10: case 11: case 14: case 15: case 22: case 23:
        // The name in this message is blank if the name field comes later in the attribute.
        return cx.fail("attribute '" + a.name + "': tensors, graphs and string lists are not supported");
      default: break;
    }
  }
  if (r.failed()) return cx.fail("malformed attribute");
  if (type != OnnxAttribute::Float && type != OnnxAttribute::Int && type != OnnxAttribute::String &&
      type != OnnxAttribute::Floats && type != OnnxAttribute::Ints)
    return cx.fail("attribute '" + a.name + "': unsupported type " + std::to_string(type));
  a.type = (int)type;
  return true;
}

bool read_node(std::span<const uint8_t> bytes, OnnxNode& n, Context& cx) {
  Reader r(bytes);
  Field f;
  std::string domain;
  while (r.next(f)) {
    // Declared inside the loop so that each field starts with a fresh string after the move below.
    std::string s;
    switch (f.number) {
      case 1: case 2: {
        // File order gives the operand position, so empty names are kept too: ONNX uses them for
        // optional inputs that are left out.
        auto& list = f.number == 1 ? n.inputs : n.outputs;
        if (list.size() >= kMaxNodeValues) return cx.fail("node with too many inputs or outputs");
        if (!name_of(f, s, cx, "node value")) return false;
        list.push_back(std::move(s));
        break;
      }
      case 3: if (!name_of(f, n.name, cx, "node name")) return false; break;
      case 4: if (!name_of(f, n.op, cx, "node op_type")) return false; break;
      case 7: if (!name_of(f, domain, cx, "node domain")) return false; break;
      case 5:
        if (f.wire != Wire::Bytes) return cx.fail("node attribute: not a message");
        if (n.attributes.size() >= kMaxAttributes) return cx.fail("node with too many attributes");
        // The attribute is parsed in place in the vector. A failure leaves a partial entry behind,
        // but the false result travels up to read_onnx.
        n.attributes.emplace_back();
        if (!read_attribute(f.bytes, n.attributes.back(), cx)) return false;
        break;
      default: break;
    }
  }
  if (r.failed()) return cx.fail("malformed node");
  // Checked after the loop because the domain can follow any other field. Both accepted spellings
  // name the standard ONNX operator set.
  if (!domain.empty() && domain != "ai.onnx") return cx.fail("node '" + n.name + "': operator domain '" + domain + "' is not supported");
  return true;
}

// TypeProto.tensor_type -> elem_type and shape (TensorShapeProto.dim -> dim_value or dim_param).
bool read_value_info(std::span<const uint8_t> bytes, OnnxValueInfo& v, Context& cx) {
  // Four messages are nested here: type, tensor type, shape and dimension, each with its own
  // Reader. next() returns false both at the end and on bad data, so each level has to test
  // failed() after its loop.
  Reader r(bytes);
  Field f;
  while (r.next(f)) {
    if (f.number == 1) {
      if (!name_of(f, v.name, cx, "value name")) return false;
    } else if (f.number == 2 && f.wire == Wire::Bytes) {
      Reader type(f.bytes);
      Field t;
      while (type.next(t)) {
        // Rejects sequences, maps and whatever else is not field 1, instead of skipping it as
        // unknown.
        if (t.number != 1) return cx.fail("value '" + v.name + "': only tensor types are supported");
        if (t.wire != Wire::Bytes) return cx.fail("value '" + v.name + "': malformed tensor type");
        Reader tensor(t.bytes);
        Field e;
        while (tensor.next(e)) {
          if (e.number == 1 && e.wire == Wire::Varint) v.elem_type = (int)e.value;
          if (e.number != 2 || e.wire != Wire::Bytes) continue;
          Reader shape(e.bytes);
          Field d;
          while (shape.next(d)) {
            if (d.number != 1 || d.wire != Wire::Bytes) continue;
            if (v.dims.size() >= kMaxDims) return cx.fail("value '" + v.name + "': too many dimensions");
            // -1 marks a dimension without a fixed size, such as one that has only a symbolic
            // name. Dims [?, 3, 224, 224] are stored as -1, 3, 224, 224.
            int64_t dim = -1;
            Reader dr(d.bytes);
            Field x;
            while (dr.next(x))
              if (x.number == 1 && x.wire == Wire::Varint) dim = (int64_t)x.value;
            if (dr.failed()) return cx.fail("value '" + v.name + "': malformed dimension");
            // The lower bound is -1, not 0, so that the marker for an unknown size gets through.
            if (dim < -1 || dim > kMaxDim) return cx.fail("value '" + v.name + "': dimension out of range");
            v.dims.push_back(dim);
          }
          if (shape.failed()) return cx.fail("value '" + v.name + "': malformed shape");
        }
        if (tensor.failed()) return cx.fail("value '" + v.name + "': malformed tensor type");
      }
      if (type.failed()) return cx.fail("value '" + v.name + "': malformed type");
    }
  }
  if (r.failed()) return cx.fail("malformed value info");
  return true;
}

bool read_graph(std::span<const uint8_t> bytes, OnnxModel& m, Context& cx) {
  Reader r(bytes);
  Field f;
  while (r.next(f)) {
    // The graph fields handled below are all messages, so scalar fields can be skipped before the
    // switch.
    if (f.wire != Wire::Bytes) continue;
    switch (f.number) {
      case 1:
        if (m.nodes.size() >= kMaxNodes) return cx.fail("more nodes than the cap");
        // Nodes keep their file order, which ONNX defines to be topological.
        m.nodes.emplace_back();
        if (!read_node(f.bytes, m.nodes.back(), cx)) return false;
        break;
      case 5:
        if (m.initializers.size() >= kMaxInitializers) return cx.fail("more initializers than the cap");
        m.initializers.emplace_back();
        if (!read_tensor(f.bytes, m.initializers.back(), cx)) return false;
        break;
      case 11: case 12: {
        auto& list = f.number == 11 ? m.inputs : m.outputs;
        if (list.size() >= kMaxGraphValues) return cx.fail("more graph inputs or outputs than the cap");
        list.emplace_back();
        if (!read_value_info(f.bytes, list.back(), cx)) return false;
        break;
      }
      // Refused rather than skipped, since nodes could otherwise name a weight that was never
      // loaded.
      case 15: return cx.fail("sparse initializers are not supported");
      default: break;   // name, doc_string, value_info, quantization annotations
    }
  }
  if (r.failed()) return cx.fail("malformed graph");
  return true;
}

}  // namespace

// Fills m from a serialized model. On false, error holds the reason and m may contain whatever was
// read before the failure, so it is not to be used.
bool read_onnx(std::span<const uint8_t> bytes, OnnxModel& m, std::string& error) {
  m = {};
  // Needed because fail() keeps text that is already there; a message from an earlier call would
  // hide the new one.
  error.clear();
  Context cx{error};
  if (bytes.size() > kMaxFileBytes) return cx.fail("file larger than the cap");
  Reader r(bytes);
  Field f;
  bool has_graph = false;
  while (r.next(f)) {
    switch (f.number) {
      case 1: if (!varint_of(f, m.ir_version, cx, "ir_version")) return false; break;
      case 7:
        if (f.wire != Wire::Bytes) return cx.fail("graph: not a message");
        // Protobuf parsers normally merge a repeated singular message. Here a second graph is an
        // error, so nodes of two graphs are never mixed.
        if (has_graph) return cx.fail("more than one graph");
        has_graph = true;
        if (!read_graph(f.bytes, m, cx)) return false;
        break;
      case 8: {
        if (f.wire != Wire::Bytes) return cx.fail("opset_import: not a message");
        Reader o(f.bytes);
        Field g;
        std::string domain;
        // An entry without a version leaves 0, which the opset range check at the end refuses.
        int64_t version = 0;
        while (o.next(g)) {
          if (g.number == 1 && !name_of(g, domain, cx, "opset domain")) return false;
          if (g.number == 2 && !varint_of(g, version, cx, "opset version")) return false;
        }
        if (o.failed()) return cx.fail("malformed opset_import");
        // A model may import several operator sets. Only the standard one is accepted, and if it
        // is listed twice the last version wins.
        if (domain.empty() || domain == "ai.onnx") m.opset = version;
        else return cx.fail("operator set '" + domain + "' is not supported");
        break;
      }
      case 25: return cx.fail("model-local functions are not supported");
      default: break;   // producer, domain, version, doc_string, metadata
    }
  }
  if (r.failed()) return cx.fail("malformed model");
  if (!has_graph) return cx.fail("no graph");
  // Both version checks wait until the whole model is read, because these fields may come after
  // the graph.
  if (m.ir_version < 3 || m.ir_version > 10) return cx.fail("unsupported ir_version " + std::to_string(m.ir_version));
  if (m.opset < 7 || m.opset > 21) return cx.fail("unsupported opset " + std::to_string(m.opset));
  return true;
}

}  // namespace detect
