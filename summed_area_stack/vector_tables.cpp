#include "summed_area_stack/vector_tables.hpp"

#include <cstddef>
#include <cstdint>

#include "frame/compiler.hpp"
#include "summed_area_stack/band_table.hpp"
#include "summed_area_stack/plane_table.hpp"

#define FRAME_VECTOR_KERNEL "summed_area_stack/vector_band.hpp"
#include "frame/vector_kernels.hpp"

namespace summed_area_stack {

void plane_table_on(frame::VectorPath path, const double* in, std::int32_t h, std::int32_t w, double* out,
                    bool stream) {
  switch (path) {
#define SUMMED_AREA_PLANE(p, ns) \
  case p:                        \
    return ns::plane_table(in, h, w, out, stream);
    FRAME_FOR_EACH_VECTOR_PATH(SUMMED_AREA_PLANE)
#undef SUMMED_AREA_PLANE
    default:
      return plane_table(in, h, w, out);
  }
}

void table_band_on(frame::VectorPath path, const double* in, std::int32_t h, double* out, std::int32_t c0,
                   std::int32_t c1, std::int32_t r0, std::int32_t r1, bool stream) {
  switch (path) {
#define SUMMED_AREA_BAND(p, ns) \
  case p:                       \
    return ns::table_band(in, h, out, c0, c1, r0, r1, stream);
    FRAME_FOR_EACH_VECTOR_PATH(SUMMED_AREA_BAND)
#undef SUMMED_AREA_BAND
    default:
      return table_band(in, h, out, c0, c1, r0, r1);
  }
}

}  // namespace summed_area_stack
