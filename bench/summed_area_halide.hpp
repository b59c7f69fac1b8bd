// The expert's peer for summed_area_stack written in Halide (its JIT, on
// four threads of Halide's own pool), built where Halide is installed. Its
// sums are grouped differently from ours, so its bits may differ: a peer for
// time only.
#pragma once

#include <cstdint>

namespace halide_peer {

// Compiles the schedule for stacks of `planes` planes, once. Call before
// timing; summed_area does it on its first call otherwise.
void prepare(std::int32_t planes);

// The tables of `planes` h-by-w column-major planes into `out`, planes of
// (h+1)-by-(w+1) with a zero first row and column. h and w at least 8.
void summed_area(const double* in, std::int32_t h, std::int32_t w, std::int32_t planes, double* out);

}  // namespace halide_peer
