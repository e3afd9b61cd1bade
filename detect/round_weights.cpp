/*
 * Rounds the weights and biases of each layer, nested stages included, in place to a given number
 * of significant decimal digits.
 */
#include <cmath>

#include "graph.h"

namespace detect {
namespace {

float rounded(float v, int digits) {
  if (v == 0 || !std::isfinite(v)) return v;
  const int exponent = (int)std::floor(std::log10(std::fabs((double)v)));
  // With v = 0.01234 and 2 digits, exponent is -2 and unit 0.001, which gives 0.012.
  const double unit = std::pow(10.0, exponent - digits + 1);
  return (float)(std::nearbyint(v / unit) * unit);
}

void round_layer(Layer& L, int digits) {
  for (float& w : L.weights) w = rounded(w, digits);
  for (float& b : L.bias) b = rounded(b, digits);
  for (Layer& s : L.stages) round_layer(s, digits);
}

}  // namespace

void round_weights(Graph& g, int digits) {
  for (Layer& L : g.layers) round_layer(L, digits);
}

}  // namespace detect
