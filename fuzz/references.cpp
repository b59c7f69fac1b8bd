#include "fuzz/references.hpp"

#include <algorithm>
#include <cstring>
#include <type_traits>

#include "frame/elements.hpp"
#include "standin/standin.hpp"
#include "tests/channel_products_reference.hpp"
#include "tests/summed_area_reference.hpp"
#include "tests/symmetric_reference.hpp"

namespace fuzz {
namespace {

template <class T>
Bytes bytes_of(const std::vector<T>& values) {
  Bytes b(values.size() * sizeof(T));
  if (!b.empty()) std::memcpy(b.data(), values.data(), b.size());
  return b;
}

// Calls f(static_cast<const T*>(data)) for the element type T of a class
// sympack and symunpack accept.
template <class F>
Bytes with_elements(const mxArray_tag* a, F&& f) {
  Bytes b;
  frame::visit_class(frame::matrix_classes{}, standin::class_of(a), [&](auto tag) {
    using T = typename decltype(tag)::type;
    b = bytes_of(f(static_cast<const T*>(standin::real_data(a))));
  });
  return b;
}

// The input's elements as the references take them.
std::vector<double> doubles(const mxArray_tag* x) {
  const auto* in = static_cast<const double*>(standin::real_data(x));
  return std::vector<double>(in, in + standin::numel(x));
}

}  // namespace

Bytes sympack_values(const mxArray_tag* a, std::int32_t m, std::int64_t count) {
  return with_elements(a, [&](const auto* in) {
    std::vector<std::decay_t<decltype(*in)>> out(static_cast<std::size_t>(count));
    const auto packed = testing_support::packed_reference(in, m);
    std::copy(packed.begin(), packed.end(), out.begin());
    return out;
  });
}

Bytes symunpack_values(const mxArray_tag* v, std::int32_t n) {
  return with_elements(v, [&](const auto* packed) { return testing_support::unpacked_reference(packed, n); });
}


Bytes summed_area_stack_values(const mxArray_tag* x, std::int64_t planes) {
  const std::vector<int> d = standin::dims_of(x);
  return bytes_of(testing_support::summed_area_reference(doubles(x), d[0], d[1], planes));
}

Bytes channel_products_values(const mxArray_tag* x, std::int64_t c, std::int64_t blocks) {
  const std::vector<int> d = standin::dims_of(x);
  return bytes_of(testing_support::channel_products_reference(doubles(x), d[0], d[1], c, blocks));
}

}  // namespace fuzz
