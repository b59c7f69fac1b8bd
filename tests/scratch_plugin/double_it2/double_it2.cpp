// double_it2(X): every element of a double array doubled. The plug-in the
// test scratch_plugin adds to a copy of the tree, as a contributor would.
#include <cstdint>
#include <vector>

#include "frame/gateway.hpp"

namespace {

struct Job {
  const double* in;
  std::int64_t count;
};

void check(const mxArray* input, frame::OutputPlan& plan, Job& job) {
  const std::vector<std::int32_t> dims = frame::double_stack_dims(input);
  if (frame::element_count(dims) > INT32_MAX) frame::fail(frame::kTooLarge);
  plan = frame::double_array_plan(dims);
  job = {static_cast<const double*>(frame::host::data(input)), frame::element_count(dims)};
}

void fill(void* out, const Job& job) {
  double* y = static_cast<double*>(out);
  for (std::int64_t i = 0; i < job.count; ++i) y[i] = job.in[i] + job.in[i];
}

}  // namespace

FRAME_MEX_FUNCTION {
  frame::run_gateway<Job>(
      frame::kOneInOneOut, nlhs, plhs, nrhs, prhs,
      [&](frame::OutputPlan& plan, Job& job) { check(prhs[0], plan, job); }, fill);
}
