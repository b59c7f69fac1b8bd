// libmx.dll of the stand-in host built by Microsoft's rules: the array
// operations the plug-ins bind (frame/link/libmx.def), and the few a test needs
// to make inputs, limit the host's memory and free what a call created.
#include "standin/msvc/runtime.hpp"

struct mxArray_tag {
  int cls;
  int ndim;
  int* dims;
  void* data;
};

namespace {

// Host class identifiers, as plug-ins see them.
enum : int { kDouble = 6, kSingle, kInt8, kUint8, kInt16, kUint16, kInt32, kUint32, kInt64, kUint64 };

size_t memory_limit = 0;
unsigned long entry_thread = 0;  // the caller's thread while a call is in progress

// Arrays the plug-ins created since the test last freed them.
mxArray_tag** created = nullptr;
int created_count = 0;
int created_capacity = 0;

size_t element_width(int cls) {
  switch (cls) {
    case kDouble: case kInt64: case kUint64: return 8;
    case kSingle: case kInt32: case kUint32: return 4;
    case kInt16: case kUint16: return 2;
    case kInt8: case kUint8: return 1;
    default: return 0;
  }
}

void destroy(mxArray_tag* a) {
  if (a == nullptr) return;
  free(a->dims);
  free(a->data);
  free(a);
}

// A zeroed array, or null with the host's reason. Arrays made for a plug-in
// keep the host's shape rules (at least two dimensions, trailing singletons
// dropped) and its memory limit; test inputs are kept as given.
mxArray_tag* allocate(int cls, int ndim, const int* dims, bool for_plugin, const char** refusal) {
  if (ndim < 0) {
    *refusal = "host: negative dimension count";
    return nullptr;
  }
  int kept = ndim;
  if (for_plugin)
    while (kept > 2 && dims[kept - 1] == 1) --kept;
  const int shaped = for_plugin && kept < 2 ? 2 : kept;
  bool empty = for_plugin && kept == 0;  // the host makes that 0-by-1
  for (int i = 0; i < kept; ++i) {
    if (dims[i] < 0) {
      *refusal = "host: negative dimension";
      return nullptr;
    }
    if (dims[i] == 0) empty = true;
  }
  const size_t width = element_width(cls);
  const size_t most = ~size_t{0} / 2 / (width == 0 ? 1 : width);
  size_t count = empty ? 0 : 1;
  bool overflow = false;
  for (int i = 0; i < kept && !empty && !overflow; ++i) {
    const auto d = static_cast<size_t>(dims[i]);
    overflow = count > most / d;
    count *= d;
  }
  const size_t bytes = count * width;
  if (overflow || (for_plugin && memory_limit != 0 && bytes > memory_limit)) {
    *refusal = "host: out of memory";
    return nullptr;
  }

  auto* a = static_cast<mxArray_tag*>(calloc(1, sizeof(mxArray_tag)));
  int* shape = static_cast<int*>(calloc(static_cast<size_t>(shaped > 0 ? shaped : 1), sizeof(int)));
  void* data = bytes > 0 ? calloc(bytes, 1) : nullptr;
  if (a == nullptr || shape == nullptr || (bytes > 0 && data == nullptr)) {
    free(a);
    free(shape);
    free(data);
    *refusal = "host: out of memory";
    return nullptr;
  }
  for (int i = 0; i < kept; ++i) shape[i] = dims[i];
  if (shaped > kept) shape[1] = 1;
  a->cls = cls;
  a->ndim = shaped;
  a->dims = shape;
  a->data = data;
  return a;
}

void check_thread(const char* operation) {
  if (entry_thread != 0 && GetCurrentThreadId() != entry_thread) msvc_host::die(operation);
}

// Throws the host's exit, as the real host's creation calls do.
mxArray_tag* create_for_plugin(int ndim, const int* dims, int cls, int complexity) {
  check_thread("mxCreateNumericArray from another thread");
  if (complexity != 0) throw msvc_host::HostError{"host: only real arrays are created by plug-ins"};
  if (cls < kDouble || cls > kUint64) throw msvc_host::HostError{"host: not a numeric class"};
  const char* refusal = nullptr;
  mxArray_tag* a = allocate(cls, ndim, dims, true, &refusal);
  if (a == nullptr) throw msvc_host::HostError{refusal};
  if (created_count == created_capacity) {
    const int capacity = created_capacity == 0 ? 8 : created_capacity * 2;
    auto* grown = static_cast<mxArray_tag**>(realloc(created, static_cast<size_t>(capacity) * sizeof(a)));
    if (grown == nullptr) msvc_host::die("out of memory for its own records");
    created = grown;
    created_capacity = capacity;
  }
  created[created_count++] = a;
  return a;
}

}  // namespace

MSVC_HOST_EXPORT int mxGetClassID(const mxArray_tag* a) {
  check_thread("mxGetClassID from another thread");
  return a->cls;
}

MSVC_HOST_EXPORT bool mxIsSparse(const mxArray_tag*) {
  check_thread("mxIsSparse from another thread");
  return false;
}

MSVC_HOST_EXPORT size_t mxGetM(const mxArray_tag* a) {
  check_thread("mxGetM from another thread");
  return a->ndim < 1 ? 0 : static_cast<size_t>(a->dims[0]);
}

MSVC_HOST_EXPORT size_t mxGetN(const mxArray_tag* a) {
  check_thread("mxGetN from another thread");
  size_t n = 1;
  for (int i = 1; i < a->ndim; ++i) n *= static_cast<size_t>(a->dims[i]);
  return a->ndim < 2 ? 0 : n;
}

MSVC_HOST_EXPORT double* mxGetPr(const mxArray_tag* a) {
  check_thread("mxGetPr from another thread");
  return static_cast<double*>(a->data);
}

MSVC_HOST_EXPORT int mxGetNumberOfDimensions_700(const mxArray_tag* a) {
  check_thread("mxGetNumberOfDimensions from another thread");
  return a->ndim;
}

MSVC_HOST_EXPORT const int* mxGetDimensions_700(const mxArray_tag* a) {
  check_thread("mxGetDimensions from another thread");
  return a->dims;
}

MSVC_HOST_EXPORT mxArray_tag* mxCreateNumericMatrix_700(int m, int n, int cls, int complexity) {
  const int dims[2] = {m, n};
  return create_for_plugin(2, dims, cls, complexity);
}

MSVC_HOST_EXPORT mxArray_tag* mxCreateNumericArray_700(int ndim, const int* dims, int cls, int complexity) {
  return create_for_plugin(ndim, dims, cls, complexity);
}

// For the tests, which call these through a C interface and never see an
// exception of this host's.

// An input array; null when the host cannot make it.
MSVC_HOST_EXPORT mxArray_tag* standin_make_array(int cls, int ndim, const int* dims) {
  const char* refusal = nullptr;
  return allocate(cls, ndim, dims, false, &refusal);
}

MSVC_HOST_EXPORT void standin_destroy_array(mxArray_tag* a) { destroy(a); }

// Creating an output of more than `bytes` fails with the host's out-of-memory
// exit; 0 lifts the limit.
MSVC_HOST_EXPORT void standin_set_memory_limit(size_t bytes) { memory_limit = bytes; }

MSVC_HOST_EXPORT void standin_begin_call() { entry_thread = GetCurrentThreadId(); }
MSVC_HOST_EXPORT void standin_end_call() { entry_thread = 0; }
MSVC_HOST_EXPORT void standin_check_thread(const char* operation) { check_thread(operation); }

// Frees every array the plug-ins created since the last time; returns how many.
MSVC_HOST_EXPORT int standin_free_created() {
  const int n = created_count;
  for (int i = 0; i < n; ++i) destroy(created[i]);
  created_count = 0;
  return n;
}
