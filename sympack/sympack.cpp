// sympack(A): the packed upper triangle of A, off-diagonal entries weighted.
#include <cstdint>

#include "frame/gateway.hpp"
#include "sympack/pack_symmetric.hpp"

namespace {

template <class T>
void pack(mxArray** plhs, const mxArray* A) {
  const std::int32_t N = frame::host::cols(A);
  const std::int32_t M = frame::host::rows(A);
  // The walk reads an M-by-M block and writes M(M+1)/2 entries: both must fit.
  if (M > N) frame::fail("Input must not have more rows than columns.");
  const std::int64_t twice = std::int64_t{N} * (std::int64_t{N} + 1);
  if (twice > INT32_MAX) frame::fail(frame::host::kTooLarge);
  const auto count = static_cast<std::int32_t>(twice / 2);

  const T* in = static_cast<const T*>(frame::host::data(A));
  T* out = static_cast<T*>(
      frame::store_output(plhs, frame::host::create_matrix(count, 1, frame::element_class<T>::id)));
  frame::zero_fill(out, count, sizeof(T));
  if (M >= 1) sympack::pack_symmetric(in, M, out);
}

}  // namespace

FRAME_MEX_FUNCTION {
  frame::run_gateway(frame::kOneInOneOut, nlhs, nrhs, [&] {
    frame::dispatch_class(frame::matrix_classes{}, frame::host::class_id(prhs[0]), [&](auto tag) {
      pack<typename decltype(tag)::type>(plhs, prhs[0]);
    });
  });
}
