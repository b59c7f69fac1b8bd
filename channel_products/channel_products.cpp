// channel_products(X): at every pixel of an h-by-w-by-C double stack, the
// product of each channel pair a <= b, pairs in packed order, as an
// h-by-w-by-C(C+1)/2 stack. Further dimensions are further stacks.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "channel_products/workers.hpp"
#include "frame/gateway.hpp"
#include "frame/memory.hpp"

namespace {

struct Call {
  const double* in;
  std::int32_t h;
  std::int32_t w;
  std::int32_t c;
  std::int32_t blocks;  // 0 when the output is empty
  std::int64_t count;   // output elements
};

void check(const mxArray* input, frame::OutputPlan& plan, Call& call) {
  std::vector<std::int32_t> dims = frame::double_stack_dims(input);
  const auto* x = static_cast<const double*>(frame::host::data(input));
  for (std::int32_t d : dims)
    if (d < 0) frame::fail(frame::kInternalError);  // no host array has such a size
  const std::int32_t c = dims.size() > 2 ? dims[2] : 1;
  const std::int64_t twice = std::int64_t{c} * (std::int64_t{c} + 1);
  if (twice > INT32_MAX) frame::fail(frame::kTooLarge);
  if (dims.size() > 2) dims[2] = static_cast<std::int32_t>(twice / 2);
  const std::int64_t count = frame::element_count(dims);
  if (count > INT32_MAX) frame::fail(frame::kTooLarge);
  // Dimensions past the third stack further h-by-w-by-C blocks.
  const std::int64_t blocks =
      dims.size() > 3 ? frame::element_count(std::vector<std::int32_t>(dims.begin() + 3, dims.end())) : 1;
  call = {x, dims[0], dims[1], c, count > 0 ? static_cast<std::int32_t>(blocks) : 0, count};
  plan = frame::double_array_plan(dims);
}

void fill(void* out, const Call& call) {
  // No clearing: the workers write every element, so their own writes are
  // the first touch of the fresh block, shared out among them.
  frame::advise_huge_pages(out, static_cast<std::size_t>(call.count) * sizeof(double));
  channel_products::compute(call.in, call.h, call.w, call.c, call.blocks, static_cast<double*>(out));
}

}  // namespace

FRAME_MEX_FUNCTION {
  frame::run_gateway<Call>(
      frame::kOneInOneOut, nlhs, plhs, nrhs,
      [&](frame::OutputPlan& plan, Call& call) { check(prhs[0], plan, call); }, fill);
}
