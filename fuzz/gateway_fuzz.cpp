// libFuzzer harness for one plug-in's gateway (FUZZ_PLUGIN): the real plug-in
// file, loaded and called through the stand-in host, with inputs decoded from
// the fuzz data. Every run must end as the plug-in documents it (the oracle):
// the exact message, with no output created, or an output of the documented
// class and dimensions, with the warning printed at most once.
//
// Layout of the fuzz data (bytes past the end read as 0):
//   nlhs % 4, nrhs % 4, then for each input:
//     class id as a signed byte (the ten numeric ids, other host ids, nonsense),
//     flags: bit 0 complex, (flags >> 1) % 6 dimensions,
//     one size code per dimension:
//       0x00-0x7F: code % 8        0x80-0xBF: the next byte
//       0xC0-0xEF: an edge size    0xF0-0xFF: the next four bytes, top bit clear
//     and, if the element count exceeds kMaxElements, a byte choosing the
//     dimension that becomes 0 (the others stay, so products still overflow);
//   then the element bytes of each input in turn, real block then imaginary.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "fuzz/oracles.hpp"
#include "host/standin.hpp"

namespace {

constexpr std::int64_t kMaxElements = 1 << 16;
constexpr std::size_t kHostMemory = std::size_t{16} << 20;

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

struct InputSpec {
  int cls;
  bool complex;
  std::vector<int> dims;
};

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

std::string dims_text(const std::vector<int>& d) {
  std::string s = "[";
  for (std::size_t k = 0; k < d.size(); ++k) s += (k ? " " : "") + std::to_string(d[k]);
  return s + "]";
}

std::string describe(int nlhs, const std::vector<InputSpec>& specs) {
  std::string s = "nlhs " + std::to_string(nlhs) + ", " + std::to_string(specs.size()) + " inputs";
  for (const InputSpec& i : specs)
    s += "\n  class " + std::to_string(i.cls) + (i.complex ? " complex " : " ") + dims_text(i.dims);
  return s;
}

std::unique_ptr<standin::Plugin> plugin;
fuzz::Oracle oracle = nullptr;

[[noreturn]] void broken(const std::string& what, const std::string& call) {
  std::fprintf(stderr, "%s: %s\ncall: %s\n", FUZZ_PLUGIN, what.c_str(), call.c_str());
  std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  oracle = fuzz::oracle_for(FUZZ_PLUGIN);
  if (oracle == nullptr) {
    std::fprintf(stderr, "no oracle for %s: add one to fuzz/oracles.cpp\n", FUZZ_PLUGIN);
    std::exit(2);
  }
  plugin = std::make_unique<standin::Plugin>(FUZZ_PLUGIN_FILE);
  standin::set_memory_limit(kHostMemory);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  Bytes b(data, size);
  const int nlhs = b.next() % 4;
  std::vector<InputSpec> specs(b.next() % 4);
  for (InputSpec& s : specs) s = spec_from(b);

  std::vector<standin::Array> arrays;
  std::vector<const mxArray_tag*> inputs;
  for (const InputSpec& s : specs) {
    arrays.push_back(standin::make_array(s.cls, s.dims, s.complex));
    mxArray_tag* a = arrays.back().get();
    const std::size_t bytes = static_cast<std::size_t>(standin::numel(a)) * standin::element_width(s.cls);
    inputs.push_back(a);
    if (bytes == 0) continue;
    b.fill(standin::real_data(a), bytes);
    if (s.complex) b.fill(standin::imag_data(a), bytes);
  }

  const fuzz::Expected want = oracle(nlhs, inputs, kHostMemory);
  const standin::CallResult got = plugin->call(nlhs, inputs);
  const std::string call = describe(nlhs, specs);

  if (got.outputs.size() != static_cast<std::size_t>(std::max(nlhs, 1))) broken("host slot count", call);
  for (std::size_t i = 1; i < got.outputs.size(); ++i)
    if (got.outputs[i] != nullptr) broken("an output slot past the first was set", call);
  if (got.printed != want.printed) broken("printed \"" + got.printed + "\", documented \"" + want.printed + "\"", call);
  if (want.error) {
    if (got.error != want.error)
      broken("ended with \"" + got.error.value_or("<no error>") + "\", documented \"" + *want.error + "\"", call);
    if (got.arrays_created != 0) broken("an output was created before the error", call);
    return 0;
  }
  if (got.error) broken("ended with \"" + *got.error + "\", documented an output", call);
  if (got.out() == nullptr || got.arrays_created != 1) broken("no single output in the first slot", call);
  if (standin::class_of(got.out()) != want.cls)
    broken("output class " + std::to_string(standin::class_of(got.out())) + ", documented " + std::to_string(want.cls),
           call);
  if (standin::dims_of(got.out()) != want.dims)
    broken("output " + dims_text(standin::dims_of(got.out())) + ", documented " + dims_text(want.dims), call);
  return 0;
}
