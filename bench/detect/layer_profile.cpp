// Where a network pass spends its time: every layer run alone over whole tensors (CPU time of the
// calling thread, median of several passes) with its multiply-adds and the rate it reaches, the
// totals per op kind, every stage of the row-streamed chains, then whole passes with layers and
// with chains.
//   detect_layer_profile [WIDTH HEIGHT] [--kernels portable|avx2|avx512|avx512+amx] [--reps N] [--pass-only]
// --pass-only runs one warm-up pass and then one chained pass (N with --reps) and prints nothing
// else: for profilers and instruction counts, e.g. valgrind --tool=callgrind
// --toggle-collect='*Network::run(*' (the count covers the warm-up pass too: halve it).
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <map>
#include <string>
#include <vector>

#include "detect/models.h"
#include "macs.h"

namespace {

double thread_seconds() {
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return t.tv_sec + t.tv_nsec * 1e-9;
}

double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v.empty() ? 0 : v[v.size() / 2];
}

std::string kind_name(const detect::Layer& L) {
  switch (L.kind) {
    case detect::OpKind::Conv: return L.kh == 1 && L.kw == 1 ? "conv1x1" : "conv" + std::to_string(L.kh) + "x" + std::to_string(L.kw);
    case detect::OpKind::Depthwise: return "depthwise";
    case detect::OpKind::MaxPool: return "maxpool";
    case detect::OpKind::Add: return "add";
    case detect::OpKind::Relu: return "relu";
    case detect::OpKind::Resize: return "resize";
    case detect::OpKind::Chain: return "chain";
  }
  return "?";
}

double layer_macs(const detect::Layer& L, const detect::Plan& plan) {
  if (L.kind != detect::OpKind::Conv && L.kind != detect::OpKind::Depthwise) return 0;
  const detect::TensorShape& o = plan.shapes[L.out];
  return (double)o.h * o.w * L.cout * L.kh * L.kw * (L.kind == detect::OpKind::Conv ? L.cin : 1);
}

// Median CPU seconds of whole passes.
double pass_seconds(const detect::Network& net, const detect::Plan& plan, int reps) {
  detect::Arena arena;
  std::fill_n(arena.reserve(plan.floats), plan.floats, 0.1f);
  net.run(plan, arena);
  std::vector<double> t;
  for (int r = 0; r < reps; ++r) {
    const double t0 = thread_seconds();
    net.run(plan, arena);
    t.push_back(thread_seconds() - t0);
  }
  return median(t);
}

}  // namespace

int main(int argc, char** argv) {
  int w = 640, h = 384, reps = 0;
  bool pass_only = false;
  std::string kernels;
  std::vector<int> sizes;
  const char* usage =
      "usage: detect_layer_profile [W H] [--kernels NAME] [--reps N] [--pass-only]\n"
      "Times every stage of the detector over a W x H frame (default 640 x 384) and prints each one's\n"
      "time and multiply-adds.\n"
      "  --kernels NAME  a kernel build by name or prefix (portable, avx2, avx512, ...); default: the best\n"
      "  --reps N        passes to take the least time of\n"
      "  --pass-only     only the whole chained pass\n";
  for (int i = 1; i < argc; ++i) {
    char* end = nullptr;
    if (!std::strcmp(argv[i], "--help") || !std::strcmp(argv[i], "-h")) {
      std::fputs(usage, stdout);
      return 0;
    } else if (!std::strcmp(argv[i], "--kernels") && i + 1 < argc) {
      kernels = argv[++i];
    } else if (!std::strcmp(argv[i], "--reps") && i + 1 < argc) {
      reps = std::max(1, std::atoi(argv[++i]));
    } else if (!std::strcmp(argv[i], "--pass-only")) {
      pass_only = true;
    } else if (const long v = std::strtol(argv[i], &end, 10); *argv[i] && !*end && v >= 32 && v <= 8192) {
      sizes.push_back(int(v));
    } else {
      std::fprintf(stderr, "detect_layer_profile: unexpected argument %s (sizes from 32 to 8192)\n%s", argv[i], usage);
      return 2;
    }
  }
  if (sizes.size() == 1 || sizes.size() > 2) {
    std::fprintf(stderr, "detect_layer_profile: give both W and H\n%s", usage);
    return 2;
  }
  if (sizes.size() == 2) { w = sizes[0]; h = sizes[1]; }
  // A build by its name, or the first whose name starts with it ("avx512": the float AVX-512 build).
  const detect::KernelSet* k = &detect::best_kernels();
  if (!kernels.empty()) {
    const detect::KernelSet* found = nullptr;
    for (const detect::KernelSet* s : detect::supported_kernels())
      if (kernels == s->name) found = s;
    for (const detect::KernelSet* s : detect::supported_kernels())
      if (!found && std::strncmp(s->name, kernels.c_str(), kernels.size()) == 0) found = s;
    if (!found) {
      std::fprintf(stderr, "kernel build %s not supported here\n", kernels.c_str());
      return 2;
    }
    k = found;
  }
  auto layers = detect::load_network(detect::embedded_model(), *k, false, false, nullptr, detect::kLibfacedetectionDigits);
  auto chains = detect::load_network(detect::embedded_model(), *k, true, false, nullptr, detect::kLibfacedetectionDigits);
  const int s = chains->stride();
  h = (h + s - 1) / s * s;
  w = (w + s - 1) / s * s;
  const detect::Plan cplan = chains->plan(h, w);
  if (!cplan.valid) return 1;
  if (pass_only) {
    detect::Arena arena;
    std::fill_n(arena.reserve(cplan.floats), cplan.floats, 0.1f);
    for (int r = 0; r <= std::max(reps, 1); ++r) chains->run(cplan, arena);
    return 0;
  }
  if (!reps) reps = 15;
  const detect::Plan plan = layers->plan(h, w);
  detect::Arena arena;
  float* base = arena.reserve(plan.floats);
  std::fill_n(base, plan.floats, 0.1f);
  const auto& L = layers->graph().layers;
  std::vector<std::vector<double>> t(L.size());
  for (int r = 0; r < reps + 1; ++r)
    for (size_t i = 0; i < L.size(); ++i) {
      const double t0 = thread_seconds();
      layers->run_layer(i, plan, base);
      if (r) t[i].push_back(thread_seconds() - t0);   // the first pass warms up
    }
  std::printf("%s, %dx%d tensor, median of %d passes (CPU time of this thread)\n", k->name, w, h, reps);
  std::printf("%3s %-10s %-24s %9s %8s %8s\n", "#", "kind", "shape in -> out", "MMAC", "ms", "GMAC/s");
  std::map<std::string, std::pair<double, double>> kinds;   // ms, MMAC
  double total_ms = 0, total_mmac = 0;
  for (size_t i = 0; i < L.size(); ++i) {
    const detect::TensorShape &a = plan.shapes[L[i].in], &o = plan.shapes[L[i].out];
    const double ms = median(t[i]) * 1e3, mmac = layer_macs(L[i], plan) / 1e6;
    char shape[64];
    std::snprintf(shape, sizeof shape, "%dx%dx%d -> %dx%dx%d", a.w, a.h, a.c, o.w, o.h, o.c);
    std::printf("%3zu %-10s %-24s %9.2f %8.3f %8.1f\n", i, kind_name(L[i]).c_str(), shape, mmac, ms, ms > 0 ? mmac / ms : 0);
    auto& kd = kinds[kind_name(L[i])];
    kd.first += ms;
    kd.second += mmac;
    total_ms += ms;
    total_mmac += mmac;
  }
  std::printf("\nper op kind\n");
  for (const auto& [name, v] : kinds)
    std::printf("    %-10s %24s %9.2f %8.3f %8.1f  %4.1f %%\n", name.c_str(), "", v.second, v.first, v.first > 0 ? v.second / v.first : 0,
                100 * v.first / total_ms);
  std::printf("    %-10s %24s %9.2f %8.3f %8.1f\n", "sum", "", total_mmac, total_ms, total_mmac / total_ms);
  // The chained pass stage by stage, with the input streamed row by row as the detector runs it
  // (wall time around each row a stage computes, the least over the passes: on a busy machine
  // other threads only ever add to it; a depthwise stage computed inside the 1x1 stage after it
  // counts there, shown as "+dw").
  const auto& CL = chains->graph().layers;
  std::vector<std::vector<std::vector<double>>> st(CL.size());
  const detect::Plan splan = chains->plan(h, w, /*streamed=*/true);
  {
    struct Rows final : detect::InputRows {
      int w = 0;
      void rows(int, int n, float* dst) const override { std::fill_n(dst, (size_t)n * w * 3, 100.f); }
    } input_rows;
    input_rows.w = w;
    detect::Arena carena;
    float* cbase = carena.reserve(splan.floats);
    std::fill_n(cbase, splan.floats, 0.1f);
    for (int r = 0; r < reps + 1; ++r)
      for (size_t i = 0; i < CL.size(); ++i) {
        std::vector<double> secs(std::max<size_t>(1, CL[i].stages.size()), 0.0);
        const auto t0 = std::chrono::steady_clock::now();
        chains->run_layer(i, splan, cbase, &input_rows, CL[i].kind == detect::OpKind::Chain ? secs.data() : nullptr);
        if (CL[i].kind != detect::OpKind::Chain) secs[0] = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
        st[i].resize(secs.size());
        if (r) for (size_t k = 0; k < secs.size(); ++k) st[i][k].push_back(secs[k]);
      }
  }
  std::printf("\nchained pass by stage, input streamed, least of %d passes (wall time)\n", reps);
  std::map<std::string, std::pair<double, double>> chain_kinds;
  for (size_t i = 0; i < CL.size(); ++i) {
    const bool chain = CL[i].kind == detect::OpKind::Chain;
    double carried = 0;   // MMAC of a depthwise stage timed with the next one
    for (size_t k = 0; k < st[i].size(); ++k) {
      const detect::Layer& S = chain ? CL[i].stages[k] : CL[i];
      const detect::TensorShape &a = splan.shapes[S.in], &o = splan.shapes[S.out];
      const double ms = *std::min_element(st[i][k].begin(), st[i][k].end()) * 1e3, mmac = layer_macs(S, splan) / 1e6;
      char shape[64], id[16];
      std::snprintf(shape, sizeof shape, "%dx%dx%d -> %dx%dx%d", a.w, a.h, a.c, o.w, o.h, o.c);
      std::snprintf(id, sizeof id, chain ? "%zu.%zu" : "%zu", i, k);
      if (ms == 0 && S.kind == detect::OpKind::Depthwise) {
        std::printf("%6s %-10s %-24s %9.2f %8s\n", id, kind_name(S).c_str(), shape, mmac, "(next)");
        carried = mmac;
        continue;
      }
      const std::string kind = kind_name(S) + (carried > 0 ? "+dw" : "");
      std::printf("%6s %-10s %-24s %9.2f %8.3f %8.1f\n", id, kind.c_str(), shape, mmac + carried, ms, ms > 0 ? (mmac + carried) / ms : 0);
      auto& kd = chain_kinds[kind];
      kd.first += ms;
      kd.second += mmac + carried;
      carried = 0;
    }
  }
  double chain_ms = 0;
  for (const auto& [name, v] : chain_kinds) chain_ms += v.first;
  std::printf("\nchained pass per op kind\n");
  for (const auto& [name, v] : chain_kinds)
    std::printf("    %-13s %21s %9.2f %8.3f %8.1f  %4.1f %%\n", name.c_str(), "", v.second, v.first, v.first > 0 ? v.second / v.first : 0,
                100 * v.first / chain_ms);
  const double macs = multiply_adds(*chains, cplan) / 1e6;
  const double lt = pass_seconds(*layers, plan, reps) * 1e3, ct = pass_seconds(*chains, cplan, reps) * 1e3;
  std::printf("\nwhole pass, layers  %8.3f ms %8.1f GMAC/s\nwhole pass, chains  %8.3f ms %8.1f GMAC/s\n", lt, macs / lt, ct, macs / ct);
  return 0;
}
