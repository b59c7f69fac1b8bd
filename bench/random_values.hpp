// The summed-area benchmarks' inputs: n doubles uniform in [-1, 1), the
// same for the same seed on every run.
#pragma once

#include <cstddef>
#include <random>
#include <vector>

inline std::vector<double> random_values(std::size_t n, unsigned seed) {
  std::mt19937_64 gen(seed);
  std::uniform_real_distribution<double> u(-1.0, 1.0);
  std::vector<double> v(n);
  for (double& x : v) x = u(gen);
  return v;
}
