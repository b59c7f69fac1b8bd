// summed_area_stack(X): the summed-area table of every plane of a double
// stack, the planes dealt out over four workers.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "frame/gateway.hpp"
#include "frame/memory.hpp"
#include "summed_area_stack/workers.hpp"

namespace {

struct Call {
  const double* in;
  std::int32_t h;
  std::int32_t w;
  std::int32_t planes;
};

void check(const mxArray* input, frame::OutputPlan& plan, Call& call) {
  std::vector<std::int32_t> dims = frame::double_stack_dims(input);
  const double* in = static_cast<const double*>(frame::host::data(input));

  // Dimensions past the third stack further planes, so nothing is dropped.
  const std::int64_t planes = frame::element_count(std::vector<std::int32_t>(dims.begin() + 2, dims.end()));
  const std::int64_t table = (std::int64_t{dims[0]} + 1) * (std::int64_t{dims[1]} + 1);
  if (dims[0] == INT32_MAX || dims[1] == INT32_MAX || (planes > 0 && table > INT32_MAX / planes))
    frame::fail(frame::kTooLarge);
  call = {in, dims[0], dims[1], static_cast<std::int32_t>(planes)};
  dims[0] += 1;
  dims[1] += 1;
  plan = frame::double_array_plan(dims);
}

void fill(void* out, const Call& call) {
  const std::int64_t cells = (std::int64_t{call.h} + 1) * (std::int64_t{call.w} + 1) * call.planes;
  // Only a hint for the first touch; the workers clear what they do not compute.
  frame::advise_huge_pages(out, static_cast<std::size_t>(cells) * sizeof(double));
  summed_area_stack::compute(call.in, call.h, call.w, call.planes, static_cast<double*>(out));
}

}  // namespace

FRAME_MEX_FUNCTION {
  frame::run_gateway<Call>(
      frame::kOneInOneOut, nlhs, plhs, nrhs,
      [&](frame::OutputPlan& plan, Call& call) { check(prhs[0], plan, call); }, fill);
}
