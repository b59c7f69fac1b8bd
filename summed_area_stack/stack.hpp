// The stack path of summed_area_stack behind its gateway, on plain arrays,
// for tests and benchmarks that drive the workers without a host.
#pragma once

#include <cstdint>

namespace summed_area_stack {

// Writes the work description and runs the four workers: `out` receives
// `planes` tables of (rows+1)*(cols+1) doubles, every cell written. Not
// re-entrant; the same rules as a call of the plug-in.
void compute(const double* in, std::int32_t rows, std::int32_t cols, std::int32_t planes, double* out);

}  // namespace summed_area_stack
