// Multiply-adds of one network pass (conv weights only; bias, ReLU, pools, adds and resizes are
// not counted), for reporting how close a timing comes to the core's peak.
#pragma once
#include "detect/network.h"

inline double multiply_adds(const detect::Network& net, const detect::Plan& plan) {
  double total = 0;
  auto count = [&](const detect::Layer& L, auto& self) -> void {
    if (L.kind == detect::OpKind::Chain) {
      for (const detect::Layer& s : L.stages) self(s, self);
    } else if (L.kind == detect::OpKind::Conv || L.kind == detect::OpKind::Depthwise) {
      const detect::TensorShape& o = plan.shapes[L.out];
      const int per_output = L.kh * L.kw * (L.kind == detect::OpKind::Conv ? L.cin : 1);
      total += (double)o.h * o.w * L.cout * per_output;
    }
  };
  for (const detect::Layer& L : net.graph().layers) count(L, count);
  return total;
}
