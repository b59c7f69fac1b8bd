#include "fuzz/calls.hpp"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <iterator>
#include <limits>

namespace fuzz {
namespace {

// Sizes where 32-bit products, squares and n(n+1) change sides.
constexpr int kEdgeSizes[] = {46339,      46340,      46341,     32767,     32768,     32769,     65534,
                              65535,      65536,      65537,     92681,     92682,     1 << 20,   1 << 30,
                              2147483646, 2147483647, 1073741823, 1073741824, 715827882, 1431655765};

class Bytes {
 public:
  Bytes(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}
  std::uint8_t next() { return at_ < size_ ? data_[at_++] : 0; }
  // Copies up to n bytes into p; the rest stays as it is.
  void fill(void* p, std::size_t n) {
    const std::size_t k = std::min(n, size_ - at_);
    if (k > 0) std::memcpy(p, data_ + at_, k);
    at_ += k;
  }

 private:
  const std::uint8_t* data_;
  std::size_t size_;
  std::size_t at_ = 0;
};

int size_from(Bytes& b) {
  const std::uint8_t code = b.next();
  if (code < 0x80) return code % 8;
  if (code < 0xC0) return b.next();
  if (code < 0xF0) return kEdgeSizes[(code - 0xC0) % std::size(kEdgeSizes)];
  std::uint32_t v = 0;
  for (int i = 0; i < 4; ++i) v |= std::uint32_t{b.next()} << (8 * i);
  return static_cast<int>(v & 0x7FFFFFFFu);
}

std::int64_t elements(const std::vector<int>& dims) {
  std::int64_t n = 1;
  for (int d : dims) {
    if (d == 0) return 0;
    n = n > kMaxElements ? n : n * d;  // only whether it passes the cap matters
  }
  return n;
}

InputSpec spec_from(Bytes& b) {
  InputSpec s;
  s.cls = static_cast<std::int8_t>(b.next());
  const std::uint8_t flags = b.next();
  s.complex = (flags & 1) != 0;
  s.dims.resize((flags >> 1) % 6);
  for (int& d : s.dims) d = size_from(b);
  if (elements(s.dims) > kMaxElements) s.dims[b.next() % s.dims.size()] = 0;
  return s;
}

}  // namespace

Call decode(const std::uint8_t* data, std::size_t size) {
  Bytes b(data, size);
  Call c;
  c.nlhs = b.next() % 4;
  c.specs.resize(b.next() % 4);
  for (InputSpec& s : c.specs) s = spec_from(b);
  for (const InputSpec& s : c.specs) {
    c.arrays.push_back(standin::make_array(s.cls, s.dims, s.complex));
    mxArray_tag* a = c.arrays.back().get();
    const std::size_t bytes = static_cast<std::size_t>(standin::numel(a)) * standin::element_width(s.cls);
    c.inputs.push_back(a);
    if (bytes == 0) continue;
    b.fill(standin::real_data(a), bytes);
    if (s.complex) b.fill(standin::imag_data(a), bytes);
  }
  return c;
}

void give_one_nan(Call& call) {
  volatile double inf = std::numeric_limits<double>::infinity();
  const double nan = inf - inf;
  for (const standin::Array& a : call.arrays) {
    if (standin::class_of(a.get()) != standin::kDouble) continue;
    const auto n = static_cast<std::size_t>(standin::numel(a.get()));
    for (void* block : {standin::real_data(a.get()), standin::imag_data(a.get())}) {
      auto* x = static_cast<double*>(block);
      for (std::size_t i = 0; block != nullptr && i < n; ++i)
        if (std::isnan(x[i])) x[i] = nan;
    }
  }
}

std::string dims_text(const std::vector<int>& d) {
  std::string s = "[";
  for (std::size_t k = 0; k < d.size(); ++k) s += (k ? " " : "") + std::to_string(d[k]);
  return s + "]";
}

std::string describe(const Call& call) {
  std::string s = "nlhs " + std::to_string(call.nlhs) + ", " + std::to_string(call.specs.size()) + " inputs";
  for (const InputSpec& i : call.specs)
    s += "\n  class " + std::to_string(i.cls) + (i.complex ? " complex " : " ") + dims_text(i.dims);
  return s;
}

}  // namespace fuzz
