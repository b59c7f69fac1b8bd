/*
 * Forwards each summed-area call to the kernel built for the caller's vector path, with small
 * adapters giving the scalar kernels the same parameter list.
 */
#include "summed_area_stack/vector_tables.hpp"

#include <cstddef>
#include <cstdint>

#include "frame/compiler.hpp"
#include "summed_area_stack/band_table.hpp"
#include "summed_area_stack/plane_table.hpp"

// Must stay above the next include, since a macro is visible only to the text after it.
#define FRAME_VECTOR_KERNEL "summed_area_stack/vector_band.hpp"
#include "frame/vector_kernels.hpp"

namespace summed_area_stack {

namespace {

// The plain path: the scalar kernels, which take plain stores only.
void plain_plane_table(const double* in, std::int32_t h, std::int32_t w, double* out, bool) {
  plane_table(in, h, w, out);
}
void plain_table_band(const double* in, std::int32_t h, double* out, std::int32_t c0, std::int32_t c1,
                      std::int32_t r0, std::int32_t r1, bool) {
  table_band(in, h, out, c0, c1, r0, r1);
}

}  // namespace

// Clears no border: callers zero row 0 and column 0 of the table themselves, before or after this
// call.
void plane_table_on(frame::VectorPath path, const double* in, std::int32_t h, std::int32_t w, double* out,
                    bool stream) {
  FRAME_VECTOR_DISPATCH(path, plain_plane_table, plane_table)(in, h, w, out, stream);
}

// Ranges are half-open table indices that start at 1 past the border, so a whole table is columns
// 1 to w+1 and rows 1 to h+1. The tiles above and on the left must be finished first.
void table_band_on(frame::VectorPath path, const double* in, std::int32_t h, double* out, std::int32_t c0,
                   std::int32_t c1, std::int32_t r0, std::int32_t r1, bool stream) {
  FRAME_VECTOR_DISPATCH(path, plain_table_band, table_band)(in, h, out, c0, c1, r0, r1, stream);
}

}  // namespace summed_area_stack
