// A plug-in as a native GNU Octave function (<name>.oct): the gateway runs
// unchanged over Octave's own values. Arguments are read where Octave keeps
// them; the result is an uninitialised block that the workers write and
// Octave adopts without a copy. Compiled into each plug-in with
// FRAME_OCTAVE_NAME set to its name and its help text in octave_help.h;
// empty in every other build.
#if defined(FRAME_HOST_OCTAVE_NATIVE)

#include <octave/oct.h>
#include <octave/version.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <limits>
#include <memory>
#include <new>
#include <stdexcept>
#include <string>
#include <vector>

#include "frame/elements.hpp"
// Octave's headers declare an mxArray class of their own: this file names
// the gateway's handle by its tag only.
#define FRAME_OCTAVE_NATIVE_BINDING
#include "frame/host.hpp"
#include "octave_help.h"

#define FRAME_STRINGIZE_(x) #x
#define FRAME_STRINGIZE(x) FRAME_STRINGIZE_(x)

extern "C" void mexFunction(int nlhs, mxArray_tag* plhs[], int nrhs, const mxArray_tag* prhs[]);

// An argument or a result of one call, as the gateway's handle points at it.
struct mxArray_tag {
  const octave_value* argument = nullptr;
  // An argument's real data: Octave's own block where it has one, else a
  // real-valued copy made once (complex values are stored interleaved;
  // ranges, scalars and diagonal matrices are not blocks at all).
  mutable std::shared_ptr<const void> keep;
  mutable const void* block = nullptr;
  // A result: Octave's typed array, made a value only once it is written
  // (a value of one element holds a copy of it, not the array).
  std::shared_ptr<void> result;
  octave_value (*value_of)(const void* result) = nullptr;
  void* out = nullptr;
};

namespace {

constexpr const char* kName = FRAME_STRINGIZE(FRAME_OCTAVE_NAME);

// Octave's array types for each element class.
template <class T>
struct octave_array;
#define FRAME_OCTAVE_ARRAY(type_, array_, element_, kind_, read_) \
  template <>                                                   \
  struct octave_array<type_> {                                  \
    using array = array_;                                       \
    using element = element_;                                   \
    static bool is(const octave_value& v) { return v.is_##kind_##_type(); } \
    static array read(const octave_value& v) { return v.read_; }          \
  };
// Complex values give their real parts, as the MEX interface reads them.
FRAME_OCTAVE_ARRAY(double, NDArray, double, double,
                   iscomplex() ? real(v.complex_array_value()) : v.array_value())
FRAME_OCTAVE_ARRAY(float, FloatNDArray, float, single,
                   iscomplex() ? real(v.float_complex_array_value()) : v.float_array_value())
FRAME_OCTAVE_ARRAY(std::int8_t, int8NDArray, octave_int8, int8, int8_array_value())
FRAME_OCTAVE_ARRAY(std::uint8_t, uint8NDArray, octave_uint8, uint8, uint8_array_value())
FRAME_OCTAVE_ARRAY(std::int16_t, int16NDArray, octave_int16, int16, int16_array_value())
FRAME_OCTAVE_ARRAY(std::uint16_t, uint16NDArray, octave_uint16, uint16, uint16_array_value())
FRAME_OCTAVE_ARRAY(std::int32_t, int32NDArray, octave_int32, int32, int32_array_value())
FRAME_OCTAVE_ARRAY(std::uint32_t, uint32NDArray, octave_uint32, uint32, uint32_array_value())
FRAME_OCTAVE_ARRAY(std::int64_t, int64NDArray, octave_int64, int64, int64_array_value())
FRAME_OCTAVE_ARRAY(std::uint64_t, uint64NDArray, octave_uint64, uint64, uint64_array_value())
#undef FRAME_OCTAVE_ARRAY

template <class T>
constexpr bool same_layout = sizeof(typename octave_array<T>::element) == sizeof(T);
static_assert(same_layout<double> && same_layout<float> && same_layout<std::int8_t> &&
                  same_layout<std::uint8_t> && same_layout<std::int16_t> && same_layout<std::uint16_t> &&
                  same_layout<std::int32_t> && same_layout<std::uint32_t> && same_layout<std::int64_t> &&
                  same_layout<std::uint64_t>,
              "the gateways write Octave's elements as plain numbers");

// The allocator an Octave array frees its block with (from Octave 7 on a
// template parameter, std::pmr in some builds).
template <class A>
struct allocator_of;
#if OCTAVE_MAJOR_VERSION >= 7
template <class E, class Alloc>
struct allocator_of<Array<E, Alloc>> {
  using type = Alloc;
};
#endif

// A new array of `n` elements whose block is left as the allocator gives it,
// so that its first touch is the workers'.
template <class T>
typename octave_array<T>::array uninitialised(const dim_vector& dv, octave_idx_type n, void*& block) {
  using Element = typename octave_array<T>::element;
#if OCTAVE_MAJOR_VERSION >= 7
  using Alloc = typename allocator_of<Array<Element>>::type;
  Alloc alloc;
  Element* p = std::allocator_traits<Alloc>::allocate(alloc, static_cast<std::size_t>(n));
  Array<Element> adopted(p, dv, alloc);
#else
  // Octave 6 allocates with new[], which leaves plain numbers uninitialised.
  (void)n;
  Array<Element> adopted(dv);
#endif
  block = adopted.fortran_vec();
  return typename octave_array<T>::array(adopted);
}

template <class T>
octave_value value_of(const void* result) {
  return octave_value(*static_cast<const typename octave_array<T>::array*>(result));
}

// The first `n` elements of a range, or the real parts of a complex array's
// first `n`, which Octave computes one by one: without the whole array.
template <class T>
typename octave_array<T>::array leading(const octave_value&, octave_idx_type, frame::type_tag<T>) {
  throw std::logic_error("only double and single values are ranges or complex");
}

inline NDArray leading(const octave_value& v, octave_idx_type n, frame::type_tag<double>) {
  NDArray out(dim_vector(n, 1));
  double* p = out.fortran_vec();
  if (v.is_range()) {
#if OCTAVE_MAJOR_VERSION >= 7
    const octave::range<double> r = v.range_value();
#else
    const Range r = v.range_value();
#endif
    for (octave_idx_type i = 0; i < n; ++i) p[i] = r.elem(i);
  } else {
    const ComplexNDArray z = v.complex_array_value();  // Octave's own array, shared
    for (octave_idx_type i = 0; i < n; ++i) p[i] = z(i).real();
  }
  return out;
}

inline FloatNDArray leading(const octave_value& v, octave_idx_type n, frame::type_tag<float>) {
  FloatNDArray out(dim_vector(n, 1));
  float* p = out.fortran_vec();
  const FloatComplexNDArray z = v.float_complex_array_value();
  for (octave_idx_type i = 0; i < n; ++i) p[i] = z(i).real();
  return out;
}

template <class... Ts>
int class_of(const octave_value& v, frame::class_list<Ts...>) {
  int id = 0;
  ((id == 0 && octave_array<Ts>::is(v) ? (void)(id = frame::element_class<Ts>::id) : (void)0), ...);
  return id;
}

// Results the gateway created; freed with the call when it ends by an error.
struct Slots {
  explicit Slots(int count) : handles(static_cast<std::size_t>(std::max(count, 1)), nullptr) {}
  Slots(const Slots&) = delete;
  Slots& operator=(const Slots&) = delete;
  ~Slots() {
    for (mxArray_tag* h : handles) delete h;
  }
  std::vector<mxArray_tag*> handles;
};

}  // namespace

namespace frame::host {

int class_id(const mxArray_tag* a) {
  const octave_value& v = *a->argument;
  return v.issparse() ? 0 : class_of(v, numeric_classes{});
}

std::vector<std::int32_t> dims(const mxArray_tag* a) {
  const dim_vector dv = a->argument->dims();
  std::vector<std::int32_t> out;
  out.reserve(static_cast<std::size_t>(dv.ndims()));
  for (int i = 0; i < dv.ndims(); ++i) out.push_back(size32(dv(i)));
  return out;
}

std::int32_t rows(const mxArray_tag* a) { return size32(a->argument->dims()(0)); }

std::int32_t cols(const mxArray_tag* a) {
  const dim_vector dv = a->argument->dims();
  octave_idx_type n = 1;
  for (int i = 1; i < dv.ndims(); ++i) {
    if (dv(i) == 0) return 0;
    n = n > std::numeric_limits<octave_idx_type>::max() / dv(i) ? std::numeric_limits<octave_idx_type>::max()
                                                                 : n * dv(i);
  }
  return size32(n);
}

void* data(const mxArray_tag* a, std::int64_t used) {
  if (a->argument == nullptr) return a->out;
  if (a->block == nullptr) {
    const octave_value& v = *a->argument;
    const auto count = static_cast<std::int64_t>(v.numel());
    std::uint64_t refused = 0;
    visit_class(numeric_classes{}, class_id(a), [&](auto tag) {
      using T = typename decltype(tag)::type;
      using Array = typename octave_array<T>::array;
      const bool part = used >= 0 && used < count && (v.is_range() || v.iscomplex());
      const std::int64_t n = part ? used : count;
      try {
        std::shared_ptr<const Array> copy;
        if (part) {
          copy = std::make_shared<const Array>(leading(v, static_cast<octave_idx_type>(n), type_tag<T>{}));
        } else {
          copy = std::make_shared<const Array>(octave_array<T>::read(v));
        }
        a->block = copy->data();
        a->keep = std::move(copy);
      } catch (const std::bad_alloc&) {
        refused = static_cast<std::uint64_t>(n) * sizeof(T);
      }
    });
    if (refused != 0) fail_allocation(refused);
  }
  return const_cast<void*>(a->block);
}

mxArray_tag* create(const OutputPlan& plan) {
  dim_vector dv = dim_vector::alloc(plan.ndims);
  for (std::int32_t i = 0; i < plan.ndims; ++i) dv(i) = plan.dims[i];
  // The gateways bound every output that has elements; an empty one may
  // have dimensions whose product would not fit.
  const bool empty = std::find(plan.dims, plan.dims + plan.ndims, 0) != plan.dims + plan.ndims;
  octave_idx_type n = empty ? 0 : 1;
  for (std::int32_t i = 0; i < plan.ndims && !empty; ++i) n *= plan.dims[i];
  std::size_t width = 0;
  bool refused = false;
  auto slot = std::make_unique<mxArray_tag>();
  try {
    visit_class(numeric_classes{}, plan.cls, [&](auto tag) {
      using T = typename decltype(tag)::type;
      width = sizeof(T);
      slot->result = std::make_shared<typename octave_array<T>::array>(uninitialised<T>(dv, n, slot->out));
      slot->value_of = value_of<T>;
    });
  } catch (const std::bad_alloc&) {
    refused = true;
  }
  if (refused) {
    // The words of Octave's MEX interface for a refused array, raised as an
    // Octave error, which unwinds this frame.
    char text[96];
    std::snprintf(text, sizeof text, kOutOfMemory, static_cast<unsigned long long>(n) * width);
    error(text);
  }
  return slot.release();
}

[[noreturn]] void error(const char* msg) {
  const std::size_t len = std::strlen(msg);
  if (len == 0) ::error(" ");
  if (msg[len - 1] == '\n') {
    // A message ending in a line feed is shown without a traceback.
    const std::string text(msg, len - 1);
    ::error("%s: %s\n", kName, text.c_str());
  }
  ::error("%s: %s", kName, msg);
}

void print(const char* text) { octave_stdout << text; }

}  // namespace frame::host

// Octave finds the function by its installer, which Octave's headers export
// only where Octave itself was built with visibility flags.
#pragma GCC visibility push(default)
DEFUN_DLD(FRAME_OCTAVE_NAME, args, nargout, FRAME_OCTAVE_HELP) {
  const int nargin = args.length();
  std::vector<mxArray_tag> arguments(static_cast<std::size_t>(nargin));
  std::vector<const mxArray_tag*> inputs(static_cast<std::size_t>(nargin));
  for (int i = 0; i < nargin; ++i) {
    arguments[i].argument = &args(i);
    inputs[i] = &arguments[i];
  }
  Slots slots(nargout);
  mexFunction(nargout, slots.handles.data(), nargin, inputs.data());
  // Only the first slot is ever set, and a call whose other outputs are
  // wanted is refused: the list is the one Octave's MEX interface makes,
  // one value for each output requested, the ignored ones undefined.
  octave_value_list out;
  if (const mxArray_tag* result = slots.handles[0]) out(0) = result->value_of(result->result.get());
  if (nargout > 1) out.resize(nargout);
  return out;
}
#pragma GCC visibility pop

#endif
