// triple(X): every element of a double array times three, a plug-in of the
// project that takes mexplugins in with add_subdirectory.
#include <cstdint>
#include <vector>

#include "frame/gateway.hpp"

namespace {

struct Job {
  const double* in;
  std::int64_t count;
};

}  // namespace

FRAME_MEX_FUNCTION {
  frame::run_gateway<Job>(
      frame::kOneInOneOut, nlhs, plhs, nrhs, prhs,
      [&](frame::OutputPlan& plan, Job& job) {
        const std::vector<std::int32_t> dims = frame::double_stack_dims(prhs[0]);
        plan = frame::double_array_plan(dims);
        job = {static_cast<const double*>(frame::host::data(prhs[0])), frame::element_count(dims)};
      },
      [](void* out, const Job& job) {
        for (std::int64_t i = 0; i < job.count; ++i) static_cast<double*>(out)[i] = 3 * job.in[i];
      });
}
