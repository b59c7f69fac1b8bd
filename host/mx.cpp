// libmx of the stand-in host: arrays, and the record of the call in progress.
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <new>
#include <thread>

#include "host/state.hpp"

struct mxArray_tag {
  int cls = 0;
  std::vector<int> dims;
  bool complex = false;
  bool sparse = false;  // only the flag: the tests need no sparse storage
  void* re = nullptr;  // calloc'd like a real host's, so untouched pages stay unmapped
  void* im = nullptr;
};

namespace standin {
namespace {

struct HostState {
  std::mutex mutex;  // only guards the record against a misbehaving plug-in
  bool in_call = false;
  std::size_t memory_limit = 0;
  std::thread::id entry;
  detail::CallRecord record;
};

HostState& state() {
  static HostState s;
  return s;
}

[[noreturn]] void raise(const char* message) { throw HostError{message}; }

// A zero anywhere empties the array, however large the dimensions before it.
std::int64_t count_of(const std::vector<int>& dims) {
  for (int d : dims)
    if (d == 0) return 0;
  std::int64_t n = 1;
  for (int d : dims) {
    if (n > INT64_MAX / d) return -1;
    n *= d;
  }
  return n;
}

mxArray_tag* allocate(int cls, std::vector<int> dims, bool complex) {
  for (int d : dims)
    if (d < 0) raise("host: negative dimension");
  const std::size_t width = element_width(cls);
  const std::int64_t n = count_of(dims);
  if (n < 0 || (width != 0 && static_cast<std::uint64_t>(n) > SIZE_MAX / 2 / width))
    raise("host: out of memory");
  const std::size_t limit = state().memory_limit;
  if (limit != 0 && static_cast<std::size_t>(n) * width > limit / (complex ? 2 : 1))
    raise("host: out of memory");
  auto* a = new mxArray_tag;
  a->cls = cls;
  a->dims = std::move(dims);
  a->complex = complex;
  const std::size_t bytes = static_cast<std::size_t>(n) * width;
  if (bytes > 0) {
    a->re = std::calloc(bytes, 1);
    a->im = complex ? std::calloc(bytes, 1) : nullptr;
    if (a->re == nullptr || (complex && a->im == nullptr)) {
      destroy_array(a);
      raise("host: out of memory");
    }
  }
  return a;
}

// Arrays a plug-in creates keep the host's shape rules: at least two
// dimensions, trailing singletons dropped.
mxArray_tag* create_for_plugin(int cls, std::vector<int> dims) {
  detail::check_thread("mxCreateNumericArray");
  if (cls < kDouble || cls > kUint64) raise("host: not a numeric class");
  while (dims.size() > 2 && dims.back() == 1) dims.pop_back();
  while (dims.size() < 2) dims.push_back(dims.empty() ? 0 : 1);
  mxArray_tag* a = allocate(cls, std::move(dims), false);
  std::lock_guard<std::mutex> lock(state().mutex);
  state().record.created.push_back(a);
  return a;
}

}  // namespace

std::size_t element_width(int cls) {
  switch (cls) {
    case kDouble: case kInt64: case kUint64: return 8;
    case kSingle: case kInt32: case kUint32: return 4;
    case kInt16: case kUint16: return 2;
    case kInt8: case kUint8: return 1;
    default: return 0;
  }
}

void destroy_array(mxArray_tag* a) {
  if (a == nullptr) return;
  std::free(a->re);
  std::free(a->im);
  delete a;
}

void set_memory_limit(std::size_t bytes) { state().memory_limit = bytes; }

Array make_array(int cls, const std::vector<int>& dims, bool complex) {
  return Array(allocate(cls, dims, complex));
}

int class_of(const mxArray_tag* a) { return a->cls; }
std::vector<int> dims_of(const mxArray_tag* a) { return a->dims; }
std::int64_t numel(const mxArray_tag* a) { return count_of(a->dims); }
bool is_complex(const mxArray_tag* a) { return a->complex; }
void mark_sparse(mxArray_tag* a) { a->sparse = true; }
void* real_data(const mxArray_tag* a) { return a->re; }
void* imag_data(const mxArray_tag* a) { return a->im; }

namespace detail {

void begin_call() {
  HostState& s = state();
  std::lock_guard<std::mutex> lock(s.mutex);
  s.in_call = true;
  s.entry = std::this_thread::get_id();
  s.record = CallRecord{};
}

CallRecord end_call() {
  HostState& s = state();
  std::lock_guard<std::mutex> lock(s.mutex);
  s.in_call = false;
  return std::move(s.record);
}

void check_thread(const char* operation) {
  HostState& s = state();
  if (s.in_call && std::this_thread::get_id() != s.entry) {
    std::fprintf(stderr, "stand-in host: %s called from a thread other than the caller's\n", operation);
    std::abort();
  }
}

void append_printed(const std::string& text) {
  std::lock_guard<std::mutex> lock(state().mutex);
  state().record.printed += text;
}

}  // namespace detail
}  // namespace standin

using standin::detail::check_thread;

extern "C" {

STANDIN_API int mxGetClassID(const mxArray_tag* a) {
  check_thread("mxGetClassID");
  return a->cls;
}

STANDIN_API bool mxIsSparse(const mxArray_tag* a) {
  check_thread("mxIsSparse");
  return a->sparse;
}

STANDIN_API std::size_t mxGetM(const mxArray_tag* a) {
  check_thread("mxGetM");
  return static_cast<std::size_t>(a->dims.empty() ? 0 : a->dims[0]);
}

STANDIN_API std::size_t mxGetN(const mxArray_tag* a) {
  check_thread("mxGetN");
  std::size_t n = 1;
  for (std::size_t i = 1; i < a->dims.size(); ++i) n *= static_cast<std::size_t>(a->dims[i]);
  return a->dims.size() < 2 ? 0 : n;
}

STANDIN_API double* mxGetPr(const mxArray_tag* a) {
  check_thread("mxGetPr");
  return static_cast<double*>(a->re);
}

STANDIN_API int mxGetNumberOfDimensions_700(const mxArray_tag* a) {
  check_thread("mxGetNumberOfDimensions");
  return static_cast<int>(a->dims.size());
}

STANDIN_API const int* mxGetDimensions_700(const mxArray_tag* a) {
  check_thread("mxGetDimensions");
  return a->dims.data();
}

STANDIN_API mxArray_tag* mxCreateNumericMatrix_700(int m, int n, int cls, int complexity) {
  if (complexity != 0) standin::raise("host: only real arrays are created by plug-ins");
  return standin::create_for_plugin(cls, {m, n});
}

STANDIN_API mxArray_tag* mxCreateNumericArray_700(int ndim, const int* dims, int cls, int complexity) {
  if (complexity != 0) standin::raise("host: only real arrays are created by plug-ins");
  if (ndim < 0) standin::raise("host: negative dimension count");
  return standin::create_for_plugin(cls, std::vector<int>(dims, dims + ndim));
}

}  // extern "C"
