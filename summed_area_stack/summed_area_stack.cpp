// summed_area_stack(X): the summed-area table of every plane of a double
// stack, computed by the workers (workers.hpp): planes dealt out over four,
// or a single plane cut into tiles that all four share.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "frame/gateway.hpp"
#include "frame/memory.hpp"
#include "summed_area_stack/workers.hpp"

namespace {

using summed_area_stack::Job;

void check(const mxArray* input, frame::OutputPlan& plan, Job& job) {
  std::vector<std::int32_t> dims = frame::double_stack_dims(input);
  const double* in = static_cast<const double*>(frame::host::data(input));

  // A table is a row and a column larger than its plane; dimensions past the
  // third stack further planes, so nothing is dropped.
  if (dims[0] == INT32_MAX || dims[1] == INT32_MAX) frame::fail(frame::kTooLarge);
  const std::int32_t h = dims[0];
  const std::int32_t w = dims[1];
  dims[0] += 1;
  dims[1] += 1;
  if (frame::element_count(dims) > INT32_MAX) frame::fail(frame::kTooLarge);
  const std::int64_t planes = frame::element_count(std::vector<std::int32_t>(dims.begin() + 2, dims.end()));
  job = summed_area_stack::make_job(in, h, w, static_cast<std::int32_t>(planes));
  plan = frame::double_array_plan(dims);
}

void fill(void* out, Job job) {
  job.out = static_cast<double*>(out);
  // Only a hint for the first touch; the workers clear what they do not compute.
  frame::advise_huge_pages(out, static_cast<std::size_t>(job.out_cells) * sizeof(double));
  summed_area_stack::run(job);
}

}  // namespace

FRAME_MEX_FUNCTION {
  frame::run_gateway<Job>(
      frame::kOneInOneOut, nlhs, plhs, nrhs, prhs,
      [&](frame::OutputPlan& plan, Job& job) { check(prhs[0], plan, job); }, fill);
}
