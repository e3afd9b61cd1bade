// Minimal FlatBuffers walker for the TFLite schema: only the tables and fields the detector models
// use. Every read is bounds-checked; absent fields take their schema defaults.
#include <cmath>
#include <cstring>
#include <map>

#include "graph.h"

namespace detect {
namespace {

// Positions are absolute offsets into the file, and 0 stands for absent. A read out of bounds
// returns zero and clears ok for good, so calls can be chained and ok tested once after a group of
// reads.
struct Fb {
  const uint8_t* p;
  size_t n;
  bool ok = true;

  template <class T> T rd(size_t off) {
    T v{};
    // Testing off > n first keeps n - off from wrapping. With n = 10, four bytes at offset 8 fail
    // because only 2 are left.
    if (off > n || sizeof(T) > n - off) { ok = false; return v; }
    memcpy(&v, p + off, sizeof v);
    return v;
  }
  // Position of field `id` of the table at `table`, or 0 when absent.
  size_t field(size_t table, int id) {
    if (!table) return 0;
    // A table starts with a signed distance back to its vtable, which may therefore lie before or
    // after the table.
    int64_t vt = (int64_t)table - rd<int32_t>(table);
    if (vt < 0) { ok = false; return 0; }
    uint16_t vsize = rd<uint16_t>((size_t)vt);
    // The vtable has two 16-bit sizes and then one 16-bit entry per field. A vsize of 10 holds ids
    // 0 to 2; id 3 would start at byte 10, so it counts as absent, as in files written with an
    // older schema.
    if (4 + 2 * id >= vsize) return 0;
    uint16_t e = rd<uint16_t>((size_t)vt + 4 + 2 * id);
    return e ? table + e : 0;
  }
  template <class T> T scalar(size_t table, int id, T def) {
    size_t f = field(table, id);
    return f ? rd<T>(f) : def;
  }
  // A stored offset is relative to the place where it is stored, not to the start of the file.
  size_t deref(size_t at) { return at ? at + rd<uint32_t>(at) : 0; }
  size_t ref(size_t table, int id) { return deref(field(table, id)); }   // table, vector or string
  uint32_t len(size_t vec) { return vec ? rd<uint32_t>(vec) : 0; }
  // A vector is a 32-bit count followed by its elements, hence the 4 bytes skipped. For tables
  // each element is itself an offset to follow.
  size_t elem_table(size_t vec, uint32_t i) { return deref(vec + 4 + 4 * (size_t)i); }
  template <class T> T elem(size_t vec, uint32_t i) { return rd<T>(vec + 4 + sizeof(T) * (size_t)i); }
  std::vector<int> ints(size_t vec) {
    std::vector<int> v(len(vec) <= 64 ? len(vec) : 0);
    // The lists read this way are shapes and operand indices, which are short. A longer one clears
    // ok and comes back empty.
    if (len(vec) > 64) ok = false;
    for (uint32_t i = 0; i < v.size(); ++i) v[i] = elem<int32_t>(vec, i);
    return v;
  }
};

// The numbers are those of the TFLite schema, because codes read from the file are compared with
// them directly.
enum Builtin { ADD = 0, CONCATENATION = 2, CONV_2D = 3, DEPTHWISE_CONV_2D = 4, DEQUANTIZE = 6,
               MAX_POOL_2D = 17, RELU = 19, RESHAPE = 22, RESIZE_BILINEAR = 23, PAD = 34 };
enum TensorType { FLOAT32 = 0, FLOAT16 = 1, INT32 = 2 };

float half_to_float(uint16_t h) {
  int s = h >> 15, e = (h >> 10) & 31, m = h & 1023;
  // Exponent 0 covers zero and subnormals, 31 covers infinity and NaN, and the rest regain their
  // implicit leading bit. 0x3C00 has e = 15 and m = 0, so it gives 1024 * 2^-10 = 1.
  float v = e == 0 ? std::ldexp((float)m, -24) : e == 31 ? (m ? NAN : INFINITY) : std::ldexp((float)(m | 1024), e - 25);
  return s ? -v : v;
}

struct Tensor { std::vector<int> shape; int type = FLOAT32; uint32_t buffer = 0; };
// options is the position of the operator's option table. When it is 0, scalar() yields the
// default for each option.
struct Op { int code = 0; std::vector<int> in, out; size_t options = 0; };

}  // namespace

// Works in stages: operators and tensors are first read into plain vectors, then each operator
// becomes a layer, and finally the outputs are traced back to their heads. On false, error holds
// the reason and g may be partly filled.
bool parse_tflite(std::span<const uint8_t> bytes, Graph& g, std::string& error) {
  g = Graph{};
  Fb fb{bytes.data(), bytes.size()};
  auto fail = [&](const char* why) { error = why; return false; };
  // The file identifier sits in bytes 4 to 7, right after the root offset.
  if (bytes.size() < 8 || memcmp(bytes.data() + 4, "TFL3", 4) != 0) return fail("not a TFLite model");
  size_t model = fb.rd<uint32_t>(0);
  size_t codes = fb.ref(model, 1), subgraphs = fb.ref(model, 2), buffers = fb.ref(model, 4);
  if (fb.len(subgraphs) != 1) return fail("expected one subgraph");
  size_t sg = fb.elem_table(subgraphs, 0);
  size_t tensors_v = fb.ref(sg, 0), ops_v = fb.ref(sg, 3);
  std::vector<int> inputs = fb.ints(fb.ref(sg, 1)), outputs = fb.ints(fb.ref(sg, 2));
  if (!fb.ok || inputs.size() != 1 || outputs.size() != 2) return fail("unexpected model inputs or outputs");

  std::vector<int> opcodes(fb.len(codes));
  for (uint32_t i = 0; i < opcodes.size(); ++i) {
    size_t c = fb.elem_table(codes, i);
    // The code has an old 8-bit field and a newer 32-bit one. Older files have only the first, and
    // codes too large for it are in the second, so the larger value is the real code.
    opcodes[i] = std::max<int>(fb.scalar<int8_t>(c, 0, 0), fb.scalar<int32_t>(c, 3, 0));
  }
  uint32_t nt = fb.len(tensors_v);
  if (nt > 100000) return fail("too many tensors");
  std::vector<Tensor> tensors(nt);
  for (uint32_t i = 0; i < nt; ++i) {
    size_t t = fb.elem_table(tensors_v, i);
    tensors[i].shape = fb.ints(fb.ref(t, 0));
    tensors[i].type = fb.scalar<int8_t>(t, 1, FLOAT32);
    tensors[i].buffer = fb.scalar<uint32_t>(t, 2, 0);
  }
  // Returns the position of the first data byte, or 0 for a bad index. A buffer without data gives
  // size 0, so callers also compare the element count.
  auto buffer_data = [&](uint32_t b, size_t& size) -> size_t {
    size = 0;
    if (b >= fb.len(buffers)) return 0;
    size_t d = fb.ref(fb.elem_table(buffers, b), 0);
    size = fb.len(d);
    if (d + 4 > bytes.size() || size > bytes.size() - d - 4) { fb.ok = false; size = 0; return 0; }
    return d + 4;
  };
  uint32_t nops = fb.len(ops_v);
  if (nops > 100000) return fail("too many operators");
  std::vector<Op> ops(nops);
  // Maps each tensor to the operator that writes it; -1 means that none does, as for the model
  // input and stored weights.
  std::vector<int> producer(nt, -1);
  for (uint32_t i = 0; i < nops; ++i) {
    size_t o = fb.elem_table(ops_v, i);
    uint32_t idx = fb.scalar<uint32_t>(o, 0, 0);
    if (idx >= opcodes.size()) return fail("bad opcode index");
    ops[i].code = opcodes[idx];
    ops[i].in = fb.ints(fb.ref(o, 1));
    ops[i].out = fb.ints(fb.ref(o, 2));
    ops[i].options = fb.ref(o, 4);
    // Operator indices are checked here so that later code can use them directly. This also turns
    // away -1, the TFLite mark for an omitted optional input.
    for (int t : ops[i].in) if (t < 0 || (uint32_t)t >= nt) return fail("bad tensor index");
    for (int t : ops[i].out) {
      if (t < 0 || (uint32_t)t >= nt) return fail("bad tensor index");
      producer[t] = (int)i;
    }
  }
  if (!fb.ok) return fail("truncated model");

  // Constant float data of a tensor: a FLOAT32 buffer, or a DEQUANTIZE of a FLOAT16 buffer.
  auto constant = [&](int t, std::vector<float>& out) -> bool {
    // In half-precision models the weight operand is the output of a DEQUANTIZE and has no buffer.
    // Moving t to that operator's input makes the type test below see FLOAT16.
    if (tensors[t].type == FLOAT32 && !tensors[t].buffer && producer[t] >= 0 && ops[producer[t]].code == DEQUANTIZE)
      t = ops[producer[t]].in.at(0);
    size_t size, d = buffer_data(tensors[t].buffer, size);
    if (!d) return false;
    if (tensors[t].type == FLOAT16) {
      out.resize(size / 2);
      for (size_t k = 0; k < out.size(); ++k) out[k] = half_to_float(fb.rd<uint16_t>(d + 2 * k));
    } else if (tensors[t].type == FLOAT32) {
      out.resize(size / 4);
      for (size_t k = 0; k < out.size(); ++k) out[k] = fb.rd<float>(d + 4 * k);
    } else return false;
    return fb.ok;
  };
  auto int_constant = [&](int t, std::vector<int>& out) -> bool {
    size_t size, d = buffer_data(tensors[t].buffer, size);
    if (!d || tensors[t].type != INT32) return false;
    out.resize(size / 4);
    for (size_t k = 0; k < out.size(); ++k) out[k] = fb.rd<int32_t>(d + 4 * k);
    return fb.ok;
  };
  // Tensors are laid out NHWC, so the last dimension is the channel count.
  auto last_dim = [&](int t) { return tensors[t].shape.empty() ? 0 : tensors[t].shape.back(); };

  g.input = inputs[0];
  const auto& ishape = tensors[g.input].shape;
  if (ishape.size() != 4 || ishape[0] != 1 || ishape[3] != 3) return fail("input is not [1,h,w,3]");
  g.in_h = ishape[1];
  g.in_w = ishape[2];
  g.channels.resize(nt);
  for (uint32_t t = 0; t < nt; ++t) g.channels[t] = last_dim((int)t);

  for (const Op& op : ops) {
    Layer L;
    L.in = op.in.empty() ? -1 : op.in[0];
    L.out = op.out.empty() ? -1 : op.out[0];
    size_t opt = op.options;
    switch (op.code) {
      // These get no layer of their own: constant() looks through DEQUANTIZE, and the head search
      // below follows the other two.
      case DEQUANTIZE: case RESHAPE: case CONCATENATION: continue;   // weights and output plumbing
      case CONV_2D: case DEPTHWISE_CONV_2D: {
        bool dw = op.code == DEPTHWISE_CONV_2D;
        if (op.in.size() != 3) return fail("conv without bias");
        const auto& ws = tensors[op.in[1]].shape;
        if (ws.size() != 4) return fail("bad filter shape");
        L.kind = dw ? OpKind::Depthwise : OpKind::Conv;
        // 0 is SAME padding in the schema, and also the default when the field is absent.
        L.same = fb.scalar<int8_t>(opt, 0, 0) == 0;
        L.stride_w = fb.scalar<int32_t>(opt, 1, 1);
        L.stride_h = fb.scalar<int32_t>(opt, 2, 1);
        // Depthwise options have an extra depth multiplier at id 3, which moves activation and
        // dilation up by one.
        int act = fb.scalar<int8_t>(opt, dw ? 4 : 3, 0);
        int dil_w = fb.scalar<int32_t>(opt, dw ? 5 : 4, 1), dil_h = fb.scalar<int32_t>(opt, dw ? 6 : 5, 1);
        if (act > 1 || dil_w != 1 || dil_h != 1) return fail("unsupported conv options");
        L.relu = act == 1;
        L.kh = ws[1];
        L.kw = ws[2];
        L.cin = last_dim(L.in);
        L.cout = last_dim(L.out);
        // Conv filters are [out, h, w, in] and depthwise filters [1, h, w, out]. Requiring cin ==
        // cout limits depthwise to one output per input channel.
        if (dw ? (ws[3] != L.cout || L.cin != L.cout) : (ws[0] != L.cout || ws[3] != L.cin))
          return fail("filter does not match its tensors");
        if (L.stride_w < 1 || L.stride_h < 1 || L.stride_w > 4 || L.stride_h > 4 || L.kh < 1 || L.kw < 1 || L.kh > 7 || L.kw > 7)
          return fail("unsupported conv geometry");
        if (!constant(op.in[1], L.weights) || !constant(op.in[2], L.bias)) return fail("missing conv weights");
        // A 3x3 conv from 16 to 32 channels needs 4608 weights and 32 biases; a 3x3 depthwise on
        // 32 channels needs 288 weights.
        if (L.weights.size() != (size_t)L.kh * L.kw * (dw ? L.cout : L.cout * L.cin) || L.bias.size() != (size_t)L.cout)
          return fail("weight size mismatch");
        break;
      }
      case MAX_POOL_2D: {
        L.kind = OpKind::MaxPool;
        L.same = fb.scalar<int8_t>(opt, 0, 0) == 0;
        L.stride_w = fb.scalar<int32_t>(opt, 1, 1);
        L.stride_h = fb.scalar<int32_t>(opt, 2, 1);
        L.kw = fb.scalar<int32_t>(opt, 3, 1);
        L.kh = fb.scalar<int32_t>(opt, 4, 1);
        if (fb.scalar<int8_t>(opt, 5, 0) != 0 || L.kw != 2 || L.kh != 2 || L.stride_w != 2 || L.stride_h != 2)
          return fail("unsupported max pool");
        L.cin = L.cout = last_dim(L.in);
        break;
      }
      case ADD:
        if (op.in.size() != 2 || fb.scalar<int8_t>(opt, 0, 0) > 1) return fail("unsupported add");
        L.kind = OpKind::Add;
        L.in2 = op.in[1];
        L.relu = fb.scalar<int8_t>(opt, 0, 0) == 1;
        L.cin = L.cout = last_dim(L.out);
        if (last_dim(L.in) != L.cout || last_dim(L.in2) != L.cout) return fail("add with broadcasting");
        break;
      case RELU:
        L.kind = OpKind::Relu;
        L.cin = L.cout = last_dim(L.out);
        break;
      case PAD: {
        std::vector<int> pads;
        if (op.in.size() != 2 || !int_constant(op.in[1], pads) || pads.size() != 8) return fail("unsupported pad");
        // The eight values are before/after pairs for N, H, W and C, so only pads[7], channels
        // added at the end, may be non-zero. With 16 input channels and pads[7] = 16 the output
        // must have 32.
        for (int k = 0; k < 7; ++k) if (pads[k] != 0) return fail("pad other than appended channels");
        L.kind = OpKind::PadChannels;
        L.cin = last_dim(L.in);
        L.cout = last_dim(L.out);
        if (L.cout != L.cin + pads[7]) return fail("pad size mismatch");
        break;
      }
      case RESIZE_BILINEAR:
        if (fb.scalar<uint8_t>(opt, 2, 0)) return fail("align_corners resize");
        L.kind = OpKind::Resize;
        L.half_pixel = fb.scalar<uint8_t>(opt, 3, 0) != 0;
        L.cin = L.cout = last_dim(L.in);
        // Every resize in these models doubles its input; that is what the engine runs at any size.
        if (tensors[L.out].shape.size() != 4 || tensors[L.in].shape.size() != 4 ||
            tensors[L.out].shape[1] != 2 * tensors[L.in].shape[1] || tensors[L.out].shape[2] != 2 * tensors[L.in].shape[2])
          return fail("resize other than 2x");
        break;
      default:
        return fail("unsupported operator");
    }
    // Layers keep the operator order of the file, in which inputs are produced before they are
    // used.
    g.layers.push_back(std::move(L));
  }

  // Heads: follow each output back through RESHAPE / CONCATENATION to the convs that feed it.
  std::vector<int> leaves[2];
  for (int o = 0; o < 2; ++o) {
    std::vector<int> stack{outputs[o]};
    while (!stack.empty()) {
      // Taking from the front and putting inputs back at the front visits the convs from left to
      // right. For a concatenation of two reshaped convs c1 and c2, the leaves come out as c1, c2.
      int t = stack.front();
      stack.erase(stack.begin());
      int p = producer[t];
      if (p < 0) return fail("output without producer");
      if (ops[p].code == RESHAPE) stack.insert(stack.begin(), ops[p].in[0]);
      else if (ops[p].code == CONCATENATION) stack.insert(stack.begin(), ops[p].in.begin(), ops[p].in.end());
      else if (ops[p].code == CONV_2D) leaves[o].push_back(t);
      else return fail("unexpected output producer");
      if (leaves[o].size() > 8 || stack.size() > 8) return fail("too many heads");
    }
  }
  // Output 0 holds the regressors, output 1 the logits.
  if (leaves[0].size() != leaves[1].size() || leaves[0].empty()) return fail("unpaired heads");
  for (size_t i = 0; i < leaves[0].size(); ++i) {
    // Heads are paired by position, which relies on both outputs joining their convs in the same
    // order.
    Head h{leaves[1][i], leaves[0][i]};
    // Each score channel goes with 16 box channels, so a conv with 2 scores needs a partner with
    // 32.
    if (g.channels[h.boxes] != 16 * g.channels[h.scores]) return fail("head sizes do not match");
    g.heads.push_back(h);
  }
  return true;
}

}  // namespace detect
