// sympack(A): the packed upper triangle of A, off-diagonal entries weighted.
#include <cstdint>

#include "frame/gateway.hpp"
#include "sympack/pack_symmetric.hpp"

namespace {

struct Work {
  const void* in;
  std::int32_t M;
  std::int32_t count;
  void (*fill)(void* out, const Work& work);  // the typed fill of the input's class
};

template <class T>
void fill(void* out, const Work& work) {
  T* p = static_cast<T*>(out);
  frame::zero_fill(p, work.count, sizeof(T));
  if (work.M >= 1) sympack::pack_symmetric(static_cast<const T*>(work.in), work.M, p);
}

template <class T>
void check(const mxArray* A, frame::OutputPlan& plan, Work& work) {
  const std::int32_t N = frame::host::cols(A);
  const std::int32_t M = frame::host::rows(A);
  // The walk reads an M-by-M block and writes M(M+1)/2 entries: both must fit.
  if (M > N) frame::fail("Input must not have more rows than columns.");
  const std::int64_t twice = std::int64_t{N} * (std::int64_t{N} + 1);
  if (twice > INT32_MAX) frame::fail(frame::kTooLarge);
  const auto count = static_cast<std::int32_t>(twice / 2);
  plan = frame::matrix_plan(count, 1, frame::element_class<T>::id);
  // The walk reads the leading M-by-M block, the first M*M elements.
  work = {frame::host::data(A, std::int64_t{M} * M), M, count, fill<T>};
}

}  // namespace

FRAME_MEX_FUNCTION {
  frame::run_gateway<Work>(
      frame::kOneInOneOut, nlhs, plhs, nrhs, prhs,
      [&](frame::OutputPlan& plan, Work& work) {
        frame::dispatch_class(frame::matrix_classes{}, frame::host::class_id(prhs[0]), [&](auto tag) {
          check<typename decltype(tag)::type>(prhs[0], plan, work);
        });
      },
      [](void* out, const Work& work) { work.fill(out, work); });
}
