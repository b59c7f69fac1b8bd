// sympack(A): the packed upper triangle of A, off-diagonal entries weighted.
#include <cstdint>

#include "frame/gateway.hpp"
#include "sympack/pack_symmetric.hpp"

namespace {

struct Work {
  std::int32_t M;
  std::int32_t count;
};

// Returns how many of A's elements the walk reads: its leading M-by-M
// block, the first M*M.
template <class T>
std::int64_t check(const mxArray* A, frame::OutputPlan& plan, Work& work) {
  const std::int32_t N = frame::host::cols(A);
  const std::int32_t M = frame::host::rows(A);
  // The walk reads an M-by-M block and writes M(M+1)/2 entries: both must fit.
  if (M > N) frame::fail(frame::kMoreRowsThanColumns);
  const std::int64_t twice = std::int64_t{N} * (std::int64_t{N} + 1);
  if (twice > INT32_MAX) frame::fail(frame::kTooLarge);
  const auto count = static_cast<std::int32_t>(twice / 2);
  plan = frame::matrix_plan(count, 1, frame::element_class<T>::id);
  work = {M, count};
  return std::int64_t{M} * M;
}

template <class T>
void fill(const T* in, T* out, const Work& work) {
  frame::zero_fill(out, work.count, sizeof(T));
  if (work.M >= 1) sympack::pack_symmetric(in, work.M, out);
}

}  // namespace

FRAME_MEX_FUNCTION {
  frame::run_class_gateway<Work>(
      frame::kOneInOneOut, frame::matrix_classes{}, nlhs, plhs, nrhs, prhs,
      [&](auto tag, frame::OutputPlan& plan, Work& work) {
        return check<typename decltype(tag)::type>(prhs[0], plan, work);
      },
      [](const auto* in, auto* out, const Work& work) { fill(in, out, work); });
}
