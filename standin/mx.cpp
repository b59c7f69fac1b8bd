// libmx of the stand-in host: arrays, and the record of the call in progress.
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <new>
#include <stdexcept>
#include <thread>

#include "standin/state.hpp"

// The real and imaginary parts are separate blocks of equal size. Both stay null for an empty
// array or a class without an element width, and im also for a real array.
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

// One instance serves the whole process, so only one call can be in progress at a time.
struct HostState {
  std::mutex mutex;  // only guards the record against a misbehaving plug-in
  bool in_call = false;
  std::size_t memory_limit = 0;
  ExitMode exit_mode = ExitMode::kThrow;
  std::thread::id entry;
  detail::CallRecord record;
#if !defined(_WIN32)
  sigjmp_buf* exit_target = nullptr;
#endif
};

// Built on first use, so it does not depend on the order in which static objects are initialised.
HostState& state() {
  static HostState s;
  return s;
}

// A new array, or the host's reason for refusing it. Creation calls raise
// the refusal themselves once this has returned, so that a jumping exit
// leaves none of the host's own locals behind.
struct Creation {
  mxArray_tag* array;
  const char* refusal;
};

constexpr const char* kOutOfMemory = "host: out of memory";

// A zero anywhere empties the array, however large the dimensions before it.
std::int64_t count_of(const std::vector<int>& dims) {
  // This pass must come first: it lets {65536, 65536, 65536, 65536, 0} count as 0 rather than as
  // an overflow, and keeps the division below from meeting a zero.
  for (int d : dims)
    if (d == 0) return 0;
  std::int64_t n = 1;
  for (int d : dims) {
    // Tests before multiplying, since signed overflow is undefined. For four dimensions of 65536,
    // n is 2^48 before the last one, above INT64_MAX / 65536, so the result is -1. Negative
    // dimensions must have been refused earlier.
    if (n > INT64_MAX / d) return -1;
    n *= d;
  }
  return n;
}

// Checks everything before allocating, so most refusals have nothing to undo. The shape is stored
// as given; create_for_plugin normalises it first, while make_array does not.
Creation allocate(int cls, std::vector<int> dims, bool complex) {
  for (int d : dims)
    if (d < 0) return {nullptr, "host: negative dimension"};
  const std::size_t width = element_width(cls);
  const std::int64_t n = count_of(dims);
  // Dividing the bound by the width avoids a product that could wrap. A class of width 0 skips the
  // division and later gets no storage.
  if (n < 0 || (width != 0 && static_cast<std::uint64_t>(n) > SIZE_MAX / 2 / width))
    return {nullptr, kOutOfMemory};
  const std::size_t limit = state().memory_limit;
  // A complex array has two blocks, so each may take half: with a limit of 100 bytes, a complex
  // array may have up to 50 bytes per block. Test inputs made by make_array meet this limit too.
  if (limit != 0 && static_cast<std::size_t>(n) * width > limit / (complex ? 2 : 1))
    return {nullptr, kOutOfMemory};
  auto* a = new mxArray_tag;
  a->cls = cls;
  a->dims = std::move(dims);
  a->complex = complex;
  const std::size_t bytes = static_cast<std::size_t>(n) * width;
  if (bytes > 0) {
    a->re = std::calloc(bytes, 1);
    a->im = complex ? std::calloc(bytes, 1) : nullptr;
    if (a->re == nullptr || (complex && a->im == nullptr)) {
      // One of the two blocks may have been allocated; destroy_array frees it, and freeing the
      // null one does nothing.
      destroy_array(a);
      return {nullptr, kOutOfMemory};
    }
  }
  return {a, nullptr};
}

// Arrays a plug-in creates keep the host's shape rules: at least two
// dimensions, trailing singletons dropped.
Creation create_for_plugin(int ndim, const int* d, int cls, int complexity) {
  detail::check_thread("mxCreateNumericArray");
  if (complexity != 0) return {nullptr, "host: only real arrays are created by plug-ins"};
  if (ndim < 0) return {nullptr, "host: negative dimension count"};
  if (cls < kDouble || cls > kUint64) return {nullptr, "host: not a numeric class"};
  // Works on a copy, so the plug-in's own list stays unchanged. {3, 1, 1} becomes 3-by-1, {4}
  // becomes 4-by-1, and an empty list becomes 0-by-1.
  std::vector<int> dims(d, d + ndim);
  while (dims.size() > 2 && dims.back() == 1) dims.pop_back();
  while (dims.size() < 2) dims.push_back(dims.empty() ? 0 : 1);
  const Creation c = allocate(cls, std::move(dims), false);
  if (c.array != nullptr) {
    std::lock_guard<std::mutex> lock(state().mutex);
    // Plugin::call later uses this list to check the output slots and to free what was not stored
    // in one.
    state().record.created.push_back(c.array);
  }
  return c;
}

// The result of a creation call: the array, or the host's exit.
mxArray_tag* created_or_leave(const Creation& c) {
  if (c.refusal != nullptr) detail::leave_call(c.refusal);
  return c.array;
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

// Refusing the mode here is what keeps Plugin::call from reaching the aborting enter_with_jumps on
// Windows.
void set_exit_mode(ExitMode mode) {
  if (mode == ExitMode::kJump && !kJumpExits) throw std::invalid_argument("no jumping exits on this platform");
  state().exit_mode = mode;
}

ExitMode exit_mode() { return state().exit_mode; }

Array make_array(int cls, const std::vector<int>& dims, bool complex) {
  const Creation c = allocate(cls, dims, complex);
  // A refusal here is thrown in either exit mode, as the caller is a test and not a plug-in.
  if (c.refusal != nullptr) throw HostError{c.refusal};
  return Array(c.array);
}

int class_of(const mxArray_tag* a) { return a->cls; }
std::vector<int> dims_of(const mxArray_tag* a) { return a->dims; }
// Cannot be -1 for an existing array, because allocate refuses shapes whose count overflows.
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
  // Starts from an empty record, so neither text nor arrays from before this call are attributed
  // to it.
  s.record = CallRecord{};
}

CallRecord end_call() {
  HostState& s = state();
  std::lock_guard<std::mutex> lock(s.mutex);
  s.in_call = false;
#if !defined(_WIN32)
  s.exit_target = nullptr;  // a plug-in that threw past the landing point leaves it set
#endif
  // The returned record is built before the lock is released, as locals are destroyed only after
  // the return value exists.
  return std::move(s.record);
}

void check_thread(const char* operation) {
  HostState& s = state();
  // Outside a call any thread may use the array operations, so tests can build and inspect arrays
  // freely.
  if (s.in_call && std::this_thread::get_id() != s.entry) {
    std::fprintf(stderr, "stand-in host: %s called from a thread other than the caller's\n", operation);
    std::abort();
  }
}

void append_printed(const std::string& text) {
  std::lock_guard<std::mutex> lock(state().mutex);
  state().record.printed += text;
}

#if !defined(_WIN32)
void set_exit_target(sigjmp_buf* target) { state().exit_target = target; }
#endif

void leave_call(const char* message) {
#if !defined(_WIN32)
  HostState& s = state();
  // A target is set only while enter_with_jumps is running the plug-in; otherwise the exit is the
  // exception below.
  if (sigjmp_buf* target = s.exit_target) {
    s.exit_target = nullptr;
    {
      // The inner block releases the lock before the jump, which runs no destructors; a mutex left
      // locked would hang end_call. The message is copied first because the plug-in's frames,
      // which may hold its text, are about to be skipped.
      std::lock_guard<std::mutex> lock(s.mutex);
      s.record.error = message;
    }
    siglongjmp(*target, 1);
  }
#endif
  throw HostError{message};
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
  // Folds all dimensions after the first into the column count: 2-by-3-by-4 gives 12. Fewer than
  // two dimensions, possible only for test inputs, give 0.
  for (std::size_t i = 1; i < a->dims.size(); ++i) n *= static_cast<std::size_t>(a->dims[i]);
  return a->dims.size() < 2 ? 0 : n;
}

// Returns the real block whatever the class, so the caller must cast it to the element type; it is
// null for an empty array.
STANDIN_API double* mxGetPr(const mxArray_tag* a) {
  check_thread("mxGetPr");
  return static_cast<double*>(a->re);
}

STANDIN_API int mxGetNumberOfDimensions_700(const mxArray_tag* a) {
  check_thread("mxGetNumberOfDimensions");
  return static_cast<int>(a->dims.size());
}

// The pointer refers to the array's own storage and is valid only as long as the array.
STANDIN_API const int* mxGetDimensions_700(const mxArray_tag* a) {
  check_thread("mxGetDimensions");
  return a->dims.data();
}

STANDIN_API mxArray_tag* mxCreateNumericMatrix_700(int m, int n, int cls, int complexity) {
  const int dims[2] = {m, n};
  return standin::created_or_leave(standin::create_for_plugin(2, dims, cls, complexity));
}

STANDIN_API mxArray_tag* mxCreateNumericArray_700(int ndim, const int* dims, int cls, int complexity) {
  return standin::created_or_leave(standin::create_for_plugin(ndim, dims, cls, complexity));
}

}  // extern "C"
