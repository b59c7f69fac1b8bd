// symunpack(v, n): the symmetric n-by-n matrix whose packed upper triangle is v.
#include <cstdint>
#include <vector>

#include "frame/gateway.hpp"
#include "symunpack/unpack_symmetric.hpp"

namespace {

constexpr frame::Signature kSignature{2, frame::kTwoInputs, 2};
constexpr const char* kLengthWarning = " Error ALL Dimension should be used for symunpack ! \n";

// The order is read in the second input's own class, so a narrow order
// array is never read past its one element.
std::int32_t read_order(const mxArray* a) {
  std::int32_t n = 0;
  const int cls = frame::host::class_id(a);
  const bool numeric = frame::visit_class(frame::numeric_classes{}, cls, [&](auto tag) {
    using U = typename decltype(tag)::type;
    if (frame::element_count(frame::host::dims(a)) < 1) frame::fail("Order must be a numeric scalar.");
    n = symunpack::order_from_element(*static_cast<const U*>(frame::host::data(a)));
  });
  if (!numeric) frame::fail("Order must be a numeric scalar.");
  return n;
}

// Hosts report at least two dimensions; a missing one is the singleton it
// stands for, which keeps the length test off the end of the vector.
std::int32_t dim_or_one(const std::vector<std::int32_t>& dims, std::size_t i) {
  return i < dims.size() ? dims[i] : 1;
}

template <class T>
void unpack(mxArray** plhs, const mxArray* v, const mxArray* order) {
  const std::int32_t n = read_order(order);
  if (n < 0) frame::fail("Order must not be negative.");
  if (std::int64_t{n} * n > INT32_MAX) frame::fail(frame::host::kTooLarge);
  const std::vector<std::int32_t> dims = frame::host::dims(v);
  if (frame::element_count(dims) < std::int64_t{n} * (n + 1) / 2)
    frame::fail("Packed vector is too short for the order.");

  const T* packed = static_cast<const T*>(frame::host::data(v));
  T* out = static_cast<T*>(
      frame::store_output(plhs, frame::host::create_matrix(n, n, frame::element_class<T>::id)));
  frame::zero_fill(out, std::int64_t{n} * n, sizeof(T));
  const std::int32_t s = symunpack::unpack_symmetric(packed, n, out);
  if (symunpack::packed_length_mismatch(dim_or_one(dims, 0), dim_or_one(dims, 1), s))
    frame::host::print(kLengthWarning);
}

}  // namespace

FRAME_MEX_FUNCTION {
  frame::run_gateway(kSignature, nlhs, nrhs, [&] {
    frame::dispatch_class(frame::matrix_classes{}, frame::host::class_id(prhs[0]), [&](auto tag) {
      unpack<typename decltype(tag)::type>(plhs, prhs[0], prhs[1]);
    });
  });
}
