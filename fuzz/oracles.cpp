#include "fuzz/oracles.hpp"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>

#include "fuzz/calls.hpp"
#include "fuzz/references.hpp"
#include "tests/messages.hpp"

// The host's own view of a matrix's rows and columns, which is what sympack
// is documented against.
extern "C" std::size_t mxGetM(const mxArray_tag* a);
extern "C" std::size_t mxGetN(const mxArray_tag* a);

namespace fuzz {
namespace {

using namespace messages;
constexpr std::int64_t kIntMax = INT32_MAX;
// Outputs of up to this many elements get their values recomputed. The
// references cost a few nanoseconds an element, so a run stays within a few
// milliseconds, and this admits every double output the fuzzers' host can
// create, those of the calls large enough for threads among them.
constexpr std::int64_t kMaxReferenceElements = std::int64_t{1} << 21;

Expected error(const char* message) {
  Expected e;
  e.error = message;
  return e;
}

// Every numeric class but the 8-bit ones.
bool matrix_class(int cls) {
  return cls == standin::kDouble || cls == standin::kSingle || (cls >= standin::kInt16 && cls <= standin::kUint64);
}

// Elements of an array of these dimensions; past 2^62 it only matters that
// the count is large.
std::int64_t count(const std::vector<std::int64_t>& dims) {
  std::int64_t n = 1;
  for (std::int64_t d : dims) {
    if (d == 0) return 0;
    n = n > (std::int64_t{1} << 62) / d ? (std::int64_t{1} << 62) : n * d;
  }
  return n;
}

// A successful creation, as the host does it: zero-filled, trailing
// singletons dropped, or its out-of-memory error.
Expected created(int cls, std::vector<std::int64_t> dims, std::size_t host_memory) {
  const std::int64_t n = count(dims);
  if (host_memory != 0 && static_cast<std::uint64_t>(n) * standin::element_width(cls) > host_memory)
    return error(kHostOutOfMemory);
  while (dims.size() > 2 && dims.back() == 1) dims.pop_back();
  Expected e;
  e.cls = cls;
  for (std::int64_t d : dims) e.dims.push_back(static_cast<int>(d));
  return e;
}

// Whether the output is made, holds elements and is small enough to
// recompute. With every dimension 1 or more, each reference's loops run at
// most once an element (the sympack one, once an input element).
bool worth_values(const Expected& e) {
  if (e.error) return false;
  const std::int64_t n = count(std::vector<std::int64_t>(e.dims.begin(), e.dims.end()));
  return n > 0 && n <= kMaxReferenceElements;
}

std::vector<std::int64_t> dims64(const mxArray_tag* a) {
  std::vector<std::int64_t> d;
  for (int x : standin::dims_of(a)) d.push_back(x);
  return d;
}

Expected sympack(int nlhs, const std::vector<const mxArray_tag*>& in, std::size_t host_memory) {
  if (in.size() != 1) return error(kOneInput);
  if (nlhs > 1) return error(kTooMany);
  const int cls = standin::class_of(in[0]);
  if (!matrix_class(cls)) return error(kClass);
  const std::size_t m = mxGetM(in[0]), n = mxGetN(in[0]);
  if (m > kIntMax || n > kIntMax) return error(kTooLarge);
  if (m > n) return error(kMoreRows);
  const auto N = static_cast<std::int64_t>(n);
  if (N * (N + 1) > kIntMax) return error(kTooLarge);
  Expected e = created(cls, {N * (N + 1) / 2, 1}, host_memory);
  if (worth_values(e)) e.data = sympack_values(in[0], static_cast<std::int32_t>(m), N * (N + 1) / 2);
  return e;
}

// The order an element of the second input's own class stands for.
std::int64_t order(const mxArray_tag* a) {
  const void* p = standin::real_data(a);
  auto truncated = [](double v) -> std::int64_t {
    if (std::isnan(v) || v <= -2147483649.0 || v >= 2147483648.0) return INT32_MIN;
    return static_cast<std::int64_t>(std::trunc(v));
  };
  auto read = [p](auto v) {
    std::memcpy(&v, p, sizeof v);
    return v;
  };
  auto low32 = [](std::uint64_t v) { return static_cast<std::int64_t>(static_cast<std::int32_t>(v & 0xFFFFFFFFu)); };
  switch (standin::class_of(a)) {
    case standin::kDouble: return truncated(read(0.0));
    case standin::kSingle: return truncated(read(0.0f));
    case standin::kInt8: return read(std::int8_t{});
    case standin::kUint8: return read(std::uint8_t{});
    case standin::kInt16: return read(std::int16_t{});
    case standin::kUint16: return read(std::uint16_t{});
    case standin::kInt32: return read(std::int32_t{});
    case standin::kUint32: return low32(read(std::uint32_t{}));
    case standin::kInt64: return low32(static_cast<std::uint64_t>(read(std::int64_t{})));
    default: return low32(read(std::uint64_t{}));
  }
}

Expected symunpack(int nlhs, const std::vector<const mxArray_tag*>& in, std::size_t host_memory) {
  if (in.size() != 2) return error(kTwoInputs);
  if (nlhs > 2) return error(kTooMany);
  const int cls = standin::class_of(in[0]);
  if (!matrix_class(cls)) return error(kClass);
  const int order_cls = standin::class_of(in[1]);
  if (order_cls < standin::kDouble || order_cls > standin::kUint64 || standin::numel(in[1]) < 1)
    return error(kOrderNotScalar);
  const std::int64_t n = order(in[1]);
  if (n < 0) return error(kOrderNegative);
  if (n * n > kIntMax) return error(kTooLarge);
  const std::int64_t used = n * (n + 1) / 2;
  if (standin::numel(in[0]) < used) return error(kTooShort);
  Expected e = created(cls, {n, n}, host_memory);
  if (e.error) return e;
  // Missing dimensions are singletons.
  const std::vector<int> d = standin::dims_of(in[0]);
  const std::int64_t rows = d.size() > 0 ? d[0] : 1, cols = d.size() > 1 ? d[1] : 1;
  if ((cols == 1 && rows != used) || (rows == 1 && cols != used)) e.printed = kWarning;
  if (worth_values(e)) e.data = symunpack_values(in[0], static_cast<std::int32_t>(n));
  return e;
}

// The checks both threaded plug-ins make before their shapes differ.
std::optional<Expected> threaded_checks(int nlhs, const std::vector<const mxArray_tag*>& in) {
  if (in.size() != 1) return error(kOneInput);
  if (nlhs > 1) return error(kTooMany);
  if (standin::class_of(in[0]) != standin::kDouble) return error(kClass);
  if (standin::dims_of(in[0]).size() < 2) return error(kDimensions);
  return std::nullopt;
}

// An output whose dimensions or element count leave 32 bits, or of more than
// 64 dimensions, is not served.
bool too_large(const std::vector<std::int64_t>& out) {
  if (out.size() > 64) return true;
  for (std::int64_t d : out)
    if (d > kIntMax) return true;
  return count(out) > kIntMax;
}

// [h+1, w+1, d3, d4, ...]: a stack of d3*d4*... planes.
Expected summed_area_stack(int nlhs, const std::vector<const mxArray_tag*>& in, std::size_t host_memory) {
  if (auto e = threaded_checks(nlhs, in)) return *e;
  std::vector<std::int64_t> out = dims64(in[0]);
  out[0] += 1;
  out[1] += 1;
  if (too_large(out)) return error(kTooLarge);
  Expected e = created(standin::kDouble, out, host_memory);
  if (worth_values(e)) e.data = summed_area_stack_values(in[0], count({out.begin() + 2, out.end()}));
  return e;
}

// [h, w, C(C+1)/2, d4, ...]: one stack of pair planes per h-by-w-by-C block.
Expected channel_products(int nlhs, const std::vector<const mxArray_tag*>& in, std::size_t host_memory) {
  if (auto e = threaded_checks(nlhs, in)) return *e;
  const std::vector<std::int64_t> d = dims64(in[0]);
  std::vector<std::int64_t> out = d;
  const std::int64_t c = d.size() >= 3 ? d[2] : 1;
  if (out.size() >= 3) {
    if (c * (c + 1) > kIntMax) return error(kTooLarge);
    out[2] = c * (c + 1) / 2;
  }
  if (too_large(out)) return error(kTooLarge);
  Expected e = created(standin::kDouble, out, host_memory);
  const std::int64_t blocks = d.size() >= 4 ? count({d.begin() + 3, d.end()}) : 1;
  if (worth_values(e)) e.data = channel_products_values(in[0], c, blocks);
  return e;
}

}  // namespace

const Oracle* oracle_for(const std::string& plugin) {
  static const struct {
    const char* name;
    Oracle oracle;
  } known[] = {
      {"sympack", {sympack, false}},
      {"symunpack", {symunpack, false}},
      {"summed_area_stack", {summed_area_stack, true}},
      {"channel_products", {channel_products, true}},
  };
  for (const auto& k : known)
    if (plugin == k.name) return &k.oracle;
  return nullptr;
}

std::optional<std::string> departure(const Expected& want, int nlhs, const standin::CallResult& got) {
  if (got.outputs.size() != static_cast<std::size_t>(std::max(nlhs, 1))) return "host slot count";
  for (std::size_t i = 1; i < got.outputs.size(); ++i)
    if (got.outputs[i] != nullptr) return "an output slot past the first was set";
  if (got.printed != want.printed) return "printed \"" + got.printed + "\", documented \"" + want.printed + "\"";
  if (want.error) {
    if (got.error != want.error)
      return "ended with \"" + got.error.value_or("<no error>") + "\", documented \"" + *want.error + "\"";
    if (got.arrays_created != 0) return "an output was created before the error";
    return std::nullopt;
  }
  if (got.error) return "ended with \"" + *got.error + "\", documented an output";
  const mxArray_tag* out = got.out();
  if (out == nullptr || got.arrays_created != 1) return "no single output in the first slot";
  if (standin::class_of(out) != want.cls)
    return "output class " + std::to_string(standin::class_of(out)) + ", documented " + std::to_string(want.cls);
  if (standin::dims_of(out) != want.dims)
    return "output " + dims_text(standin::dims_of(out)) + ", documented " + dims_text(want.dims);
  if (standin::is_complex(out)) return "a complex output";
  if (want.data && !want.data->empty()) {
    const auto* bytes = static_cast<const unsigned char*>(standin::real_data(out));
    if (std::memcmp(bytes, want.data->data(), want.data->size()) != 0) {
      std::size_t at = 0;
      while (bytes[at] == (*want.data)[at]) ++at;
      return "output element " + std::to_string(at / standin::element_width(want.cls)) +
             " differs from the reference";
    }
  }
  return std::nullopt;
}

}  // namespace fuzz
