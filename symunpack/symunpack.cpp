// symunpack(v, n): the symmetric n-by-n matrix whose packed upper triangle is v.
#include <cstdint>
#include <vector>

#include "frame/gateway.hpp"
#include "symunpack/unpack_symmetric.hpp"

namespace {

constexpr frame::Signature kSignature{2, frame::kTwoInputs, 2};

// The order is read in the second input's own class, so a narrow order
// array is never read past its one element.
std::int32_t read_order(const mxArray* a) {
  std::int32_t n = 0;
  const int cls = frame::host::class_id(a);
  const bool numeric = frame::visit_class(frame::numeric_classes{}, cls, [&](auto tag) {
    using U = typename decltype(tag)::type;
    if (frame::element_count(frame::host::dims(a)) < 1) frame::fail(frame::kOrderNotScalar);
    n = symunpack::order_from_element(*static_cast<const U*>(frame::host::data(a, 1)));
  });
  if (!numeric) frame::fail(frame::kOrderNotScalar);
  return n;
}

// Hosts report at least two dimensions; a missing one is the singleton it
// stands for, which keeps the length test off the end of the vector.
std::int32_t dim_or_one(const std::vector<std::int32_t>& dims, std::size_t i) {
  return i < dims.size() ? dims[i] : 1;
}

struct Work {
  std::int32_t order;
  std::int32_t rows;     // the vector's first and second dimensions, for the length test
  std::int32_t columns;
};

// Returns how many of the vector's elements the fill reads.
template <class T>
std::int64_t check(const mxArray* v, const mxArray* order, frame::OutputPlan& plan, Work& work) {
  const std::int32_t n = read_order(order);
  if (n < 0) frame::fail(frame::kOrderNegative);
  if (std::int64_t{n} * n > INT32_MAX) frame::fail(frame::kTooLarge);
  const std::vector<std::int32_t> dims = frame::host::dims(v);
  const std::int64_t used = std::int64_t{n} * (n + 1) / 2;
  if (frame::element_count(dims) < used) frame::fail(frame::kPackedTooShort);
  plan = frame::matrix_plan(n, n, frame::element_class<T>::id);
  work = {n, dim_or_one(dims, 0), dim_or_one(dims, 1)};
  return used;
}

template <class T>
void fill(const T* packed, T* out, const Work& work) {
  frame::zero_fill(out, std::int64_t{work.order} * work.order, sizeof(T));
  const std::int32_t s = symunpack::unpack_symmetric(packed, work.order, out);
  if (symunpack::packed_length_mismatch(work.rows, work.columns, s)) frame::host::print(frame::kLengthWarning);
}

}  // namespace

FRAME_MEX_FUNCTION {
  frame::run_class_gateway<Work>(
      kSignature, frame::matrix_classes{}, nlhs, plhs, nrhs, prhs,
      [&](auto tag, frame::OutputPlan& plan, Work& work) {
        return check<typename decltype(tag)::type>(prhs[0], prhs[1], plan, work);
      },
      [](const auto* packed, auto* out, const Work& work) { fill(packed, out, work); });
}
