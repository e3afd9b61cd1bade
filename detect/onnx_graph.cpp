// From an ONNX model to the engine's graph. Convs, ReLUs, 2x2 max pools, nearest 2x resizes and
// adds become layers; a sigmoid is left to the decoder; the output plumbing (NCHW to NHWC
// transpose, then a reshape to [N, cells, k] whose target is computed from the tensor's own shape)
// is checked and folded into the head table.
#include <algorithm>
#include <charconv>
#include <unordered_map>

#include "graph.h"
#include "onnx.h"

namespace detect {
namespace {

// Symbolic dimensions in shape arithmetic.
constexpr int64_t kBatch = -1000001, kSpatial = -1000002;

// What an ONNX name stands for while the graph is built. Value, Nhwc and Output all refer to an
// engine value and differ only in how ONNX sees it: as produced, after the transpose, after the
// reshape. Ints is a shape list worked out during parsing, so it has no engine value.
struct Entry {
  enum Kind { Value, Initializer, Nhwc, Ints, Output } kind = Value;
  int value = -1;
  bool sigmoid = false;                // Value, Nhwc, Output: read through a sigmoid
  // Points into the model's initializer list and owns nothing, so the model has to outlive the
  // entry.
  const OnnxTensor* init = nullptr;    // Initializer
  std::vector<int64_t> ints;           // Ints
  // Set by Gather with a rank 0 index and cleared by Unsqueeze; int_list refuses a scalar, so a
  // model has to unsqueeze it before Concat.
  bool scalar = false;                 // Ints of rank 0
};

// Translates the model in one pass, appending to the graph as it goes. names_ maps each ONNX name
// seen so far to its Entry, and nodes that only change the view of a tensor (Sigmoid, Transpose,
// Reshape) add a new Entry over the same value instead of a layer. A failure leaves the graph half
// built; the caller discards it.
class Builder {
 public:
  Builder(const OnnxModel& m, Graph& g, std::string& error) : m_(m), g_(g), error_(error) {}

  // The order matters: initializers are named before inputs so that weights listed again as inputs
  // can be recognised, and outputs are resolved last, once the names they refer to exist.
  bool build() {
    for (const OnnxTensor& t : m_.initializers) {
      if (t.name.empty() || names_.count(t.name)) return fail("initializer '" + t.name + "' is unnamed or repeated");
      Entry e;
      e.kind = Entry::Initializer;
      e.init = &t;
      names_[t.name] = e;
    }
    for (const OnnxValueInfo& in : m_.inputs) {
      if (names_.count(in.name)) continue;   // an initializer listed as input
      if (g_.input >= 0) return fail("more than one graph input");
      // Only the type, rank and channel count are fixed here. Batch, height and width are left
      // open, since the input size is chosen later, when a plan is made.
      if (in.elem_type != kOnnxFloat || in.dims.size() != 4 || in.dims[1] != 3)
        return fail("input '" + in.name + "' is not a float [N, 3, H, W] tensor");
      g_.input = new_value(in.name, 3);
      // Indexing creates a default Entry, which is already a plain Value without a sigmoid, so
      // only the index needs setting.
      names_[in.name].value = g_.input;
    }
    if (g_.input < 0) return fail("no graph input");
    // Nodes are taken in file order, so a node that reads a name defined further down is refused.
    for (const OnnxNode& n : m_.nodes)
      if (!node(n)) return false;
    return outputs();
  }

 private:
  // Keeps the first reason recorded and returns false, so callers can write "return fail(...)".
  bool fail(std::string why) {
    if (error_.empty()) error_ = std::move(why);
    return false;
  }
  bool fail(const OnnxNode& n, const std::string& why) { return fail(n.op + " '" + n.name + "': " + why); }

  // Channels and names grow together, so one index is valid in both. The graph's value numbers are
  // these positions.
  int new_value(const std::string& name, int channels) {
    g_.channels.push_back(channels);
    g_.names.push_back(name);
    return (int)g_.channels.size() - 1;
  }
  // Binds the node's single output name. A name is bound once: overwriting it would silently
  // redirect later readers to another tensor.
  bool define(const OnnxNode& n, Entry e) {
    if (n.outputs.size() != 1 || n.outputs[0].empty()) return fail(n, "expects one output");
    if (names_.count(n.outputs[0])) return fail(n, "redefines '" + n.outputs[0] + "'");
    names_[n.outputs[0]] = std::move(e);
    return true;
  }
  // Null for an absent input or an unknown name. The pointer stays valid while other names are
  // added, because unordered_map does not move its elements when it grows.
  const Entry* find(const OnnxNode& n, size_t i) {
    if (i >= n.inputs.size()) return nullptr;
    auto it = names_.find(n.inputs[i]);
    return it == names_.end() ? nullptr : &it->second;
  }
  // Input i as a plain activation value, or -1.
  int value_input(const OnnxNode& n, size_t i) {
    // An entry marked sigmoid is refused because no layer computes the sigmoid; a layer reading it
    // would get the raw values instead.
    const Entry* e = find(n, i);
    return e && e->kind == Entry::Value && !e->sigmoid ? e->value : -1;
  }
  // Fallbacks are normally the ONNX defaults, so leaving an attribute out means the same as
  // spelling out its default.
  static int64_t attr_int(const OnnxNode& n, const char* name, int64_t fallback) {
    const OnnxAttribute* a = n.attribute(name);
    return a && a->type == OnnxAttribute::Int ? a->i : fallback;
  }
  static std::vector<int64_t> attr_ints(const OnnxNode& n, const char* name, std::vector<int64_t> fallback) {
    const OnnxAttribute* a = n.attribute(name);
    return a && a->type == OnnxAttribute::Ints ? a->ints : fallback;
  }
  static std::string attr_string(const OnnxNode& n, const char* name, const char* fallback) {
    const OnnxAttribute* a = n.attribute(name);
    return a && a->type == OnnxAttribute::String ? a->s : fallback;
  }
  // Allocates the output value, appends the layer and binds the output name. A node without
  // outputs gets an unnamed value here and is then rejected by define.
  bool add_layer(const OnnxNode& n, Layer L, int channels) {
    L.cout = channels;
    L.out = new_value(n.outputs.empty() ? std::string() : n.outputs[0], channels);
    const int out = L.out;
    g_.layers.push_back(std::move(L));
    Entry e;
    e.value = out;
    return define(n, e);
  }

  bool node(const OnnxNode& n) {
    const std::string& op = n.op;
    if (op == "Conv") return conv(n);
    if (op == "Sigmoid") {   // left to the decoder, on a head output before or after its reshape
      const Entry* e = find(n, 0);
      if (!e || (e->kind != Entry::Value && e->kind != Entry::Output) || e->sigmoid) return fail(n, "input is not an activation");
      // The copy keeps the same value index, so no layer is added, and the unmarked name can still
      // be read as raw activations.
      Entry s = *e;
      s.sigmoid = true;
      return define(n, s);
    }
    if (op == "Relu") {
      const Entry* e = find(n, 0);
      if (!e || e->kind != Entry::Value || e->sigmoid) return fail(n, "input is not an activation");
      Layer L;
      L.kind = OpKind::Relu;
      L.in = e->value;
      return add_layer(n, std::move(L), g_.channels[e->value]);
    }
    if (op == "MaxPool") {
      const int in = value_input(n, 0);
      if (in < 0) return fail(n, "input is not an activation");
      // The empty fallback makes kernel_shape mandatory, and strides fall back to 1, so a pool
      // that omits either is refused. Requiring one output rules out the optional indices.
      if (attr_ints(n, "kernel_shape", {}) != std::vector<int64_t>{2, 2} ||
          attr_ints(n, "strides", {1, 1}) != std::vector<int64_t>{2, 2} ||
          attr_ints(n, "pads", {0, 0, 0, 0}) != std::vector<int64_t>{0, 0, 0, 0} ||
          attr_ints(n, "dilations", {1, 1}) != std::vector<int64_t>{1, 1} || attr_int(n, "ceil_mode", 0) != 0 ||
          attr_string(n, "auto_pad", "NOTSET") != "NOTSET" || n.outputs.size() != 1)
        return fail(n, "only 2x2 pools of stride 2 without padding are supported");
      Layer L;
      L.kind = OpKind::MaxPool;
      L.in = in;
      L.kh = L.kw = L.stride_h = L.stride_w = 2;
      return add_layer(n, std::move(L), g_.channels[in]);
    }
    if (op == "Resize") return resize(n);
    if (op == "Add") {
      const int a = value_input(n, 0), b = value_input(n, 1);
      if (a < 0 || b < 0 || n.inputs.size() != 2) return fail(n, "operands are not two activations");
      // Heights and widths are unknown until an input size is planned, so only channels can be
      // compared here.
      if (g_.channels[a] != g_.channels[b]) return fail(n, "operands differ in channels");
      Layer L;
      L.kind = OpKind::Add;
      L.in = a;
      L.in2 = b;
      return add_layer(n, std::move(L), g_.channels[a]);
    }
    if (op == "Transpose") {
      const Entry* e = find(n, 0);
      if (!e || e->kind != Entry::Value) return fail(n, "input is not an activation");
      if (attr_ints(n, "perm", {}) != std::vector<int64_t>{0, 2, 3, 1}) return fail(n, "only NCHW to NHWC is supported");
      // Activations are already stored with channels last, so the transpose moves no data. The
      // copy also carries the sigmoid flag along.
      Entry t = *e;
      t.kind = Entry::Nhwc;
      return define(n, t);
    }
    if (op == "Shape") {
      const Entry* e = find(n, 0);
      if (!e || (e->kind != Entry::Value && e->kind != Entry::Nhwc)) return fail(n, "input is not an activation");
      // Only the channel count is a real number here. The other dimensions become markers distinct
      // from -1, so Reshape can tell a batch size taken from the tensor from an inferred
      // dimension.
      const int64_t c = g_.channels[e->value];
      Entry s;
      s.kind = Entry::Ints;
      s.ints = e->kind == Entry::Nhwc ? std::vector<int64_t>{kBatch, kSpatial, kSpatial, c}
                                      : std::vector<int64_t>{kBatch, c, kSpatial, kSpatial};
      return define(n, s);
    }
    if (op == "Gather") {
      const Entry* data = find(n, 0);
      const Entry* index = find(n, 1);
      if (!data || data->kind != Entry::Ints || !index || index->kind != Entry::Initializer ||
          index->init->type != kOnnxInt64 || index->init->ints.size() != 1 || index->init->dims.size() > 1 ||
          attr_int(n, "axis", 0) != 0)
        return fail(n, "only a constant index into a shape is supported");
      int64_t i = index->init->ints[0];
      const int64_t size = (int64_t)data->ints.size();
      if (i < -size || i >= size) return fail(n, "index out of range");
      Entry s;
      s.kind = Entry::Ints;
      // Negative indices count from the end: in a list of 4, index -1 reads element 3.
      s.ints = {data->ints[(size_t)(i < 0 ? i + size : i)]};
      // A rank 0 index gives a scalar, while a one-element index list gives a list; both hold one
      // integer, so the flag is what tells them apart.
      s.scalar = index->init->dims.empty();
      return define(n, s);
    }
    if (op == "Unsqueeze") {
      const Entry* e = find(n, 0);
      std::vector<int64_t> axes = attr_ints(n, "axes", {});
      // Axes are an attribute in older opsets and a second input in newer ones; the input wins
      // when it is a constant.
      if (const Entry* a = find(n, 1); a && a->kind == Entry::Initializer && a->init->type == kOnnxInt64) axes = a->init->ints;
      if (!e || e->kind != Entry::Ints || !e->scalar || axes != std::vector<int64_t>{0})
        return fail(n, "only a scalar made a one-element list is supported");
      Entry s = *e;
      s.scalar = false;
      return define(n, s);
    }
    if (op == "Concat") {
      if (attr_int(n, "axis", 0) != 0 || n.inputs.empty()) return fail(n, "only lists joined along axis 0 are supported");
      Entry s;
      s.kind = Entry::Ints;
      for (size_t i = 0; i < n.inputs.size(); ++i) {
        std::vector<int64_t> part;
        // Parts may be computed or constant. A typical reshape target joins [kBatch], a constant
        // [-1] and a constant [channels].
        if (!int_list(find(n, i), part)) return fail(n, "operand is not a list of integers");
        s.ints.insert(s.ints.end(), part.begin(), part.end());
      }
      if (s.ints.size() > onnx_limits::kMaxDims) return fail(n, "list too long");
      return define(n, s);
    }
    if (op == "Reshape") {
      const Entry* e = find(n, 0);
      std::vector<int64_t> target;
      if (!e || e->kind != Entry::Nhwc || !int_list(find(n, 1), target))
        return fail(n, "only the reshape of an NHWC output is supported");
      const int64_t c = g_.channels[e->value];
      // Keeping channels as the last dimension makes the reshape a pure relabelling of NHWC data:
      // 80 x 80 x 10 becomes 6400 cells of 10 floats in the same order. A constant batch of 1 is
      // accepted as well as the tensor's own.
      if (target.size() != 3 || (target[0] != kBatch && target[0] != 1) || target[1] != -1 || target[2] != c)
        return fail(n, "target is not [N, -1, channels]");
      Entry o = *e;
      o.kind = Entry::Output;
      return define(n, o);
    }
    return fail(n, "operator not supported");
  }

  // Reads a computed list or a rank 1 int64 constant; on failure, out is left untouched.
  static bool int_list(const Entry* e, std::vector<int64_t>& out) {
    if (!e) return false;
    if (e->kind == Entry::Ints && !e->scalar) { out = e->ints; return true; }
    if (e->kind == Entry::Initializer && e->init->type == kOnnxInt64 && e->init->dims.size() == 1) { out = e->init->ints; return true; }
    return false;
  }

  // Validates everything first, then copies the weights into the engine's channels-last order. The
  // range checks also make the later narrowing to int lossless.
  bool conv(const OnnxNode& n) {
    const int in = value_input(n, 0);
    const Entry* w = find(n, 1);
    const Entry* b = n.inputs.size() > 2 ? find(n, 2) : nullptr;
    if (in < 0 || !w || w->kind != Entry::Initializer || w->init->type != kOnnxFloat || w->init->dims.size() != 4 ||
        n.inputs.size() > 3 || (n.inputs.size() == 3 && (!b || b->kind != Entry::Initializer || b->init->type != kOnnxFloat)))
      return fail(n, "expects an activation, constant weights and an optional constant bias");
    const auto& d = w->init->dims;
    const int cin = g_.channels[in];
    const int64_t group = attr_int(n, "group", 1);
    const int64_t cout = d[0], kh = d[2], kw = d[3];
    if (cout < 1 || cout > 4096 || kh < 1 || kh > 7 || kw < 1 || kw > 7) return fail(n, "weight shape out of range");
    if (attr_ints(n, "kernel_shape", {kh, kw}) != std::vector<int64_t>{kh, kw}) return fail(n, "kernel_shape differs from the weights");
    if (attr_ints(n, "dilations", {1, 1}) != std::vector<int64_t>{1, 1}) return fail(n, "dilation is not supported");
    if (attr_string(n, "auto_pad", "NOTSET") != "NOTSET") return fail(n, "auto_pad is not supported");
    const std::vector<int64_t> strides = attr_ints(n, "strides", {1, 1}), pads = attr_ints(n, "pads", {0, 0, 0, 0});
    if (strides.size() != 2 || strides[0] < 1 || strides[0] > 2 || strides[1] < 1 || strides[1] > 2) return fail(n, "strides must be 1 or 2");
    // ONNX orders pads as top, left, bottom, right, hence indices 0 and 2 against the height.
    // Padding smaller than the kernel keeps the first window on at least one real row and column:
    // with a 3-tap kernel, at most 2.
    if (pads.size() != 4 || pads[0] < 0 || pads[0] >= kh || pads[2] < 0 || pads[2] >= kh || pads[1] < 0 || pads[1] >= kw ||
        pads[3] < 0 || pads[3] >= kw)
      return fail(n, "padding out of range");
    // A one-channel conv with one output and group 1 also meets this test and is treated as
    // depthwise.
    const bool depthwise = group == cin && cout == cin && d[1] == 1;
    if (!depthwise && (group != 1 || d[1] != cin)) return fail(n, "weights do not match the input's channels or the group");
    if (b && (b->init->dims.size() != 1 || b->init->dims[0] != cout)) return fail(n, "bias size does not match");
    Layer L;
    L.kind = depthwise ? OpKind::Depthwise : OpKind::Conv;
    L.in = in;
    L.kh = (int)kh;
    L.kw = (int)kw;
    L.stride_h = (int)strides[0];
    L.stride_w = (int)strides[1];
    L.pad_t = (int)pads[0];
    L.pad_l = (int)pads[1];
    L.pad_b = (int)pads[2];
    L.pad_r = (int)pads[3];
    L.cin = cin;
    const bool pointwise = kh == 1 && kw == 1 && strides[0] == 1 && strides[1] == 1;
    // The limit counts inputs per output value: 3x3 over 21 channels is 189 and passes, over 22 is
    // 198 and fails. A 1x1 conv with stride 2 is not pointwise here, so the limit applies to it
    // too.
    if (!depthwise && !pointwise && kh * kw * cin > 196) return fail(n, "a spatial conv over this many inputs is not supported");
    // Height 3 is accepted with any width and stride mix; other heights need a square kernel and
    // equal strides, so 5x5 can pass but 5x3 cannot.
    if (depthwise && kh != 3 && (kh != kw || L.stride_h != L.stride_w)) return fail(n, "depthwise kernel not supported");
    const std::vector<float>& src = w->init->floats;
    L.weights.resize(src.size());
    const size_t taps = (size_t)kh * kw;
    if (depthwise) {   // [c][1][kh][kw] -> [kh][kw][c]
      // With 2 channels and 9 taps, tap 4 of channel 1 moves from 1 * 9 + 4 = 13 to 4 * 2 + 1 = 9,
      // putting all channels of one tap side by side.
      for (int64_t c = 0; c < cout; ++c)
        for (size_t t = 0; t < taps; ++t) L.weights[t * cout + c] = src[c * taps + t];
    } else {           // [cout][cin][kh][kw] -> [cout][kh][kw][cin]
      // With 3 inputs and 9 taps, output 1, input 2, tap 4 moves from (1 * 3 + 2) * 9 + 4 = 49 to
      // (1 * 9 + 4) * 3 + 2 = 41.
      for (int64_t co = 0; co < cout; ++co)
        for (int ci = 0; ci < cin; ++ci)
          for (size_t t = 0; t < taps; ++t) L.weights[(co * taps + t) * cin + ci] = src[(co * cin + ci) * taps + t];
    }
    // A missing bias becomes zeros, so the layer carries one bias per output channel either way.
    L.bias = b ? b->init->floats : std::vector<float>((size_t)cout, 0.f);
    return add_layer(n, std::move(L), (int)cout);
  }

  bool resize(const OnnxNode& n) {
    const int in = value_input(n, 0);
    if (in < 0) return fail(n, "input is not an activation");
    const Entry* scales = find(n, 2);
    // The region input may be left out by an empty name or given as an empty constant. Exactly
    // three inputs are required below, which rules out the form that gives target sizes instead of
    // scales.
    const bool roi_ok = n.inputs.size() < 2 || n.inputs[1].empty() ||
                        (find(n, 1) && find(n, 1)->kind == Entry::Initializer && find(n, 1)->init->elements() == 0);
    if (n.inputs.size() != 3 || !roi_ok || !scales || scales->kind != Entry::Initializer || scales->init->type != kOnnxFloat ||
        scales->init->floats != std::vector<float>{1, 1, 2, 2})
      return fail(n, "only constant scales 1, 1, 2, 2 are supported");
    // The last two fallbacks are the ONNX defaults and are refused, so the model must state both
    // modes. Together they read source floor(x / 2): columns 0 and 1 copy column 0, columns 2 and
    // 3 copy column 1.
    if (attr_string(n, "mode", "nearest") != "nearest" ||
        attr_string(n, "coordinate_transformation_mode", "half_pixel") != "asymmetric" ||
        attr_string(n, "nearest_mode", "round_prefer_floor") != "floor")
      return fail(n, "only nearest, asymmetric, floor sampling is supported");
    Layer L;
    L.kind = OpKind::Resize;
    L.in = in;
    return add_layer(n, std::move(L), g_.channels[in]);
  }

  // Graph outputs: cls_s, obj_s, bbox_s and kps_s for each stride s.
  bool outputs() {
    for (const OnnxValueInfo& o : m_.outputs) {
      auto it = names_.find(o.name);
      if (it == names_.end() || it->second.kind != Entry::Output) return fail("output '" + o.name + "' is not a reshaped head");
      const Entry& e = it->second;
      const size_t us = o.name.find('_');
      int stride = 0;
      const char* digits = o.name.data() + (us == std::string::npos ? o.name.size() : us + 1);
      const char* end = o.name.data() + o.name.size();
      // The whole suffix must be digits, so "cls_8x" fails. An empty or overflowing number leaves
      // stride at 0, which the range check rejects. The last test admits powers of two only: 8 & 7
      // is 0, but 12 & 11 is 8.
      if (us == std::string::npos || std::from_chars(digits, end, stride).ptr != end || stride < 1 || stride > 64 ||
          (stride & (stride - 1)))
        return fail("output '" + o.name + "' is not named <kind>_<stride>");
      const std::string kind = o.name.substr(0, us);
      auto head = std::find_if(g_.heads.begin(), g_.heads.end(), [&](const Head& h) { return h.stride == stride; });
      if (head == g_.heads.end()) {
        g_.heads.push_back({});
        // The push may reallocate the vector, so the iterator is taken again.
        head = g_.heads.end() - 1;
        head->stride = stride;
      }
      // Ties each output kind to its Head member, channel count and whether it must have passed
      // through a sigmoid. Boxes and keypoints have to arrive raw.
      struct Slot { const char* kind; HeadOutput Head::*field; int channels; bool sigmoid; };
      static const Slot slots[] = {{"cls", &Head::cls, Head::kClsChannels, true}, {"obj", &Head::obj, Head::kObjChannels, true},
                                   {"bbox", &Head::box, Head::kBoxChannels, false}, {"kps", &Head::kps, Head::kKpsChannels, false}};
      const Slot* s = std::find_if(std::begin(slots), std::end(slots), [&](const Slot& x) { return kind == x.kind; });
      if (s == std::end(slots)) return fail("output '" + o.name + "' is not cls, obj, bbox or kps");
      if (g_.channels[e.value] != s->channels || e.sigmoid != s->sigmoid)
        return fail("output '" + o.name + "' has the wrong channel count or activation");
      // A negative value marks a slot not yet filled, both here and in the completeness check
      // below.
      if (((*head).*(s->field)).value >= 0) return fail("output '" + o.name + "' is repeated");
      ((*head).*(s->field)) = {e.value, 0};
    }
    if (g_.heads.empty()) return fail("no outputs");
    // Outputs may be listed in any order; sorting puts the finest head first.
    std::sort(g_.heads.begin(), g_.heads.end(), [](const Head& a, const Head& b) { return a.stride < b.stride; });
    for (const Head& h : g_.heads) {
      if (h.cls.value < 0 || h.obj.value < 0 || h.box.value < 0 || h.kps.value < 0)
        return fail("stride " + std::to_string(h.stride) + " lacks one of cls, obj, bbox and kps");
      // The strides are powers of two, so the largest is a multiple of the others: heads at 8, 16
      // and 32 need sizes divisible by 32.
      g_.stride = std::max(g_.stride, h.stride);
    }
    return true;
  }

  const OnnxModel& m_;
  Graph& g_;
  std::string& error_;
  std::unordered_map<std::string, Entry> names_;
};

}  // namespace

// Clears the graph first, because Builder appends to it and takes a negative input index to mean
// that no input was found yet. On failure the graph comes back empty, never partly built.
bool parse_onnx(std::span<const uint8_t> bytes, Graph& graph, std::string& error) {
  graph = {};
  OnnxModel model;
  if (!read_onnx(bytes, model, error)) return false;
  if (!Builder(model, graph, error).build()) {
    graph = {};
    return false;
  }
  return true;
}

}  // namespace detect
