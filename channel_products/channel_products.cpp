// channel_products(X): at every pixel of an h-by-w-by-C double stack, the
// product of each channel pair a <= b, pairs in packed order, as an
// h-by-w-by-C(C+1)/2 stack. Further dimensions are further stacks.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "channel_products/pair_products.hpp"
#include "channel_products/workers.hpp"
#include "frame/gateway.hpp"
#include "frame/memory.hpp"

namespace {

using channel_products::Job;

void check(const mxArray* input, frame::OutputPlan& plan, Job& job) {
  std::vector<std::int32_t> dims = frame::double_stack_dims(input);
  const auto* in = static_cast<const double*>(frame::host::data(input));
  const std::int32_t channels = dims.size() > 2 ? dims[2] : 1;
  const std::int64_t pairs = channel_products::pair_count(channels);
  if (2 * pairs > INT32_MAX) frame::fail(frame::kTooLarge);  // C(C+1) itself
  if (dims.size() > 2) dims[2] = static_cast<std::int32_t>(pairs);
  const std::int64_t count = frame::element_count(dims);
  if (count > INT32_MAX) frame::fail(frame::kTooLarge);
  // Dimensions past the third stack further h-by-w-by-C stacks.
  const std::int64_t stacks =
      dims.size() > 3 ? frame::element_count(std::vector<std::int32_t>(dims.begin() + 3, dims.end())) : 1;
  job = channel_products::make_job(in, dims[0], dims[1], channels, count > 0 ? static_cast<std::int32_t>(stacks) : 0);
  plan = frame::double_array_plan(dims);
}

void fill(void* out, Job job) {
  job.out = static_cast<double*>(out);
  // No clearing: the workers write every element, so their own writes are
  // the first touch of the fresh block, shared out among them.
  frame::advise_huge_pages(out, static_cast<std::size_t>(job.out_count) * sizeof(double));
  channel_products::run(job);
}

}  // namespace

FRAME_MEX_FUNCTION {
  frame::run_gateway<Job>(
      frame::kOneInOneOut, nlhs, plhs, nrhs, prhs,
      [&](frame::OutputPlan& plan, Job& job) { check(prhs[0], plan, job); }, fill);
}
