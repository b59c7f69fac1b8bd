// summed_area_stack(X): the summed-area table of every plane of a double
// stack, the planes dealt out over four workers.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "frame/fanout.hpp"
#include "frame/gateway.hpp"
#include "frame/memory.hpp"
#include "summed_area_stack/ih_plane.hpp"
#include "summed_area_stack/stack.hpp"

namespace {

// The work description: written before the workers start, only read while
// they run.
const double* X = nullptr;
double* IH = nullptr;
std::int32_t h = 0;
std::int32_t w = 0;
std::int32_t h2 = 0;
std::int32_t w2 = 0;
std::int32_t numchannel = 0;

// Each worker clears the border of its own planes as well, so a large
// output is first touched by four threads rather than one.
frame::WorkerResult FRAME_WORKER_CALL creIH(void* arg) {
  const std::int32_t k = frame::worker_id(arg);
  const std::int32_t planes = numchannel;
  if (k - 1 >= planes) return frame::kWorkerDone;
  const double* in = X;
  double* out = IH;
  const std::int32_t rows = h;
  const std::int32_t cols = w;
  const std::ptrdiff_t in_plane = std::ptrdiff_t{rows} * cols;
  const std::ptrdiff_t out_plane = std::ptrdiff_t{h2} * w2;
  frame::for_each_in_share(k, planes, [&](std::int32_t c) {
    double* table = out + c * out_plane;
    summed_area_stack::clear_border(table, rows, cols);
    summed_area_stack::creIHPlane(in + c * in_plane, rows, cols, table);
  });
  return frame::kWorkerDone;
}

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

namespace summed_area_stack {

void compute(const double* in, std::int32_t rows, std::int32_t cols, std::int32_t planes, double* out) {
  X = in;
  IH = out;
  h = rows;
  w = cols;
  h2 = rows + 1;
  w2 = cols + 1;
  numchannel = planes;
  frame::runWorkers(creIH);
}

}  // namespace summed_area_stack

FRAME_MEX_FUNCTION {
  frame::run_gateway<Call>(
      frame::kOneInOneOut, nlhs, plhs, nrhs,
      [&](frame::OutputPlan& plan, Call& call) { check(prhs[0], plan, call); }, fill);
}
