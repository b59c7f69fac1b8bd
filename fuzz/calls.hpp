// How a fuzzer turns its data into one call of a plug-in, and the host the
// call meets. The fuzz harness and the seeds' test decode alike.
//
// Layout of the fuzz data (bytes past the end read as 0):
//   nlhs % 4, nrhs % 4, then for each input:
//     class id as a signed byte (the ten numeric ids, other host ids, nonsense),
//     flags: bit 0 complex, (flags >> 1) % 6 dimensions,
//     one size code per dimension:
//       0x00-0x7F: code % 8        0x80-0xBF: the next byte
//       0xC0-0xEF: an edge size    0xF0-0xFF: the next four bytes, top bit clear
//     and, if the element count exceeds kMaxElements, a byte choosing the
//     dimension that becomes 0 (the others stay, so products still overflow);
//   then the element bytes of each input in turn, real block then imaginary.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "standin/standin.hpp"

namespace fuzz {

inline constexpr std::int64_t kMaxElements = 1 << 16;
// The stand-in host's memory limit during fuzzed calls.
inline constexpr std::size_t kHostMemory = std::size_t{16} << 20;

struct InputSpec {
  int cls;
  bool complex;
  std::vector<int> dims;
};

struct Call {
  int nlhs = 0;
  std::vector<InputSpec> specs;
  std::vector<standin::Array> arrays;       // one per decoded input, elements filled in
  std::vector<const mxArray_tag*> inputs;  // the same, as the plug-in is given them
};

Call decode(const std::uint8_t* data, std::size_t size);

// Makes every NaN among the double inputs' elements the NaN this machine's
// arithmetic makes (infinity minus infinity), so that all NaNs that a sum or
// product can meet have the same bits.
void give_one_nan(Call& call);

std::string dims_text(const std::vector<int>& dims);
// The call's shape, for a failure's report.
std::string describe(const Call& call);

}  // namespace fuzz
