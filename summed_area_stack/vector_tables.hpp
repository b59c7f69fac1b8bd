// The summed-area kernels on a chosen vector path: the same contracts, and
// the same bits, as plane_table and table_band, which are the plain path.
#pragma once

#include <cstdint>

#include "frame/vector.hpp"

namespace summed_area_stack {

void plane_table_on(frame::VectorPath path, const double* in, std::int32_t h, std::int32_t w, double* out);

void table_band_on(frame::VectorPath path, const double* in, std::int32_t h, double* out, std::int32_t c0,
                   std::int32_t c1, std::int32_t r0, std::int32_t r1);

}  // namespace summed_area_stack
