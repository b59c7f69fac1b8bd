// Channel products as the plain loops they are defined by, for the tests.
#pragma once

#include <cstdint>
#include <vector>

namespace testing_support {

// Loops run stack, row, column, first channel, second channel, from the
// outside in; each product is channel b times channel a.
inline std::vector<double> channel_products_reference(const std::vector<double>& in, std::int64_t h,
                                                      std::int64_t w, std::int64_t c,
                                                      std::int64_t blocks = 1) {
  const std::int64_t plane = h * w;
  const std::int64_t pairs = c * (c + 1) / 2;
  std::vector<double> out(static_cast<std::size_t>(plane * pairs * blocks));
  for (std::int64_t s = 0; s < blocks; ++s) {
    const double* x = in.data() + s * plane * c;
    double* y = out.data() + s * plane * pairs;
    for (std::int64_t i = 0; i < h; ++i)
      for (std::int64_t j = 0; j < w; ++j) {
        std::int64_t p = 0;
        for (std::int64_t a = 0; a < c; ++a)
          for (std::int64_t b = a; b < c; ++b, ++p)
            y[i + h * (j + w * p)] = x[i + h * (j + w * b)] * x[i + h * (j + w * a)];
      }
  }
  return out;
}

}  // namespace testing_support
