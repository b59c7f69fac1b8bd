// The summed-area kernels on a chosen vector path: the same contracts, and
// the same bits, as plane_table and table_band, which are the plain path.
// With `stream`, the vector paths write most cells with streaming stores,
// for outputs far larger than the caches (frame::kStreamingBytes).
#pragma once

#include <cstdint>

#include "frame/vector.hpp"

namespace summed_area_stack {

void plane_table_on(frame::VectorPath path, const double* in, std::int32_t h, std::int32_t w, double* out,
                    bool stream = false);

void table_band_on(frame::VectorPath path, const double* in, std::int32_t h, double* out, std::int32_t c0,
                   std::int32_t c1, std::int32_t r0, std::int32_t r1, bool stream = false);

}  // namespace summed_area_stack
