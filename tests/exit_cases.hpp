// The host exits every plug-in meets, for the tests of each kind of host:
// the count tests, a refusal the plug-in decides, and a creation the host
// refuses. Inputs are described plainly, since each host makes its own
// arrays.
#pragma once

#include <cstddef>
#include <vector>

#include "tests/messages.hpp"

namespace exit_cases {

// Host class identifiers.
enum : int { kDouble = 6, kSingle = 7, kInt8 = 8 };

struct Input {
  int cls;
  std::vector<int> dims;  // kept as given, even a single one
  double first = 0;       // the first element of a double input; the rest are zero
};

struct Case {
  const char* plugin;
  const char* kind;
  int nlhs;
  std::vector<Input> inputs;
  std::size_t host_memory;  // 0: the host has room for any output
  const char* message;
};

// A host with 16 bytes to spare refuses every output these inputs make.
inline constexpr std::size_t kTight = 16;

inline std::vector<Case> cases() {
  using namespace messages;
  const Input stack{kDouble, {4, 4, 2}};
  const Input packed{kDouble, {6, 1}};
  return {
      {"sympack", "count", 1, {}, 0, kOneInput},
      {"sympack", "class", 1, {{kInt8, {3, 3}}}, 0, kClass},
      {"sympack", "creation", 1, {{kDouble, {4, 4}}}, kTight, kHostOutOfMemory},
      {"symunpack", "count", 1, {packed}, 0, kTwoInputs},
      {"symunpack", "order", 1, {packed, {kDouble, {1, 1}, -1.0}}, 0, kOrderNegative},
      {"symunpack", "creation", 1, {packed, {kDouble, {1, 1}, 3.0}}, kTight, kHostOutOfMemory},
      {"summed_area_stack", "count", 2, {stack}, 0, kTooMany},
      {"summed_area_stack", "class", 1, {{kSingle, {4, 4, 2}}}, 0, kClass},
      {"summed_area_stack", "creation", 1, {stack}, kTight, kHostOutOfMemory},
      {"channel_products", "count", 1, {}, 0, kOneInput},
      {"channel_products", "dimensions", 1, {{kDouble, {5}}}, 0, kDimensions},
      {"channel_products", "creation", 1, {stack}, kTight, kHostOutOfMemory},
  };
}

}  // namespace exit_cases
