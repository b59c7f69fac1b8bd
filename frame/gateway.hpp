// The shape every gateway shares: count tests, guarded phases that decide
// the message, the class dispatch and the hand-over of the output to the host.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <type_traits>
#include <vector>

#include "frame/elements.hpp"
#include "frame/error.hpp"
#include "frame/exports.hpp"
#include "frame/host.hpp"

// The host entry point, as each plug-in defines it.
#define FRAME_MEX_FUNCTION \
  FRAME_EXPORT void mexFunction(int nlhs, mxArray* plhs[], int nrhs, const mxArray* prhs[])

namespace frame {

struct Signature {
  int inputs;
  const char* input_message;
  int max_outputs;
};

// One input, at most one output: every plug-in but symunpack.
inline constexpr Signature kOneInOneOut{1, kOneInput, 1};

// Runs one guarded phase of a gateway; returns the failure it decided, whose
// text is null when there was none. The caller raises it once the try block
// has been left.
template <class Phase>
Error guarded(Phase&& phase) noexcept {
  try {
    phase();
    return Error{nullptr};
  } catch (const Error& e) {
    return e;
  } catch (...) {
    return Error{kInternalError};
  }
}

// The host's error for a decided failure; a refused allocation names its
// bytes. Does not return.
[[noreturn]] inline void raise(const Error& failure) {
  if (failure.bytes == 0) host::error(failure.text);
  char text[96];  // plain: the host's error call may skip destructors
  std::snprintf(text, sizeof text, kOutOfMemory, static_cast<unsigned long long>(failure.bytes));
  host::error(text);
}

// The call of every gateway: the two count tests; in a host that would store
// an unset output, the test that no output but the first is wanted; the
// inputs made readable (host::prepare); the guarded checks, which read the
// inputs and decide the output's plan and the plug-in's `Work`; the creation
// of the output, stored in plhs[0] at once; the guarded fill; the check that
// the host can take the output (host::handover).
//
// Hosts leave their error call, a refused creation and a refused copy of an
// input by their own means (a foreign exception, an MSVC exception that runs
// no GCC cleanup, a longjmp), so at each of those calls this frame holds
// nothing with a destructor and no try block is open: `Work`, the plan and
// the phases must be plain. The one catch around a host call is the Octave
// MEX binding's of std::bad_alloc in host::prepare: Octave's own exit, its
// error, is another type and passes it.
template <class Work, class Check, class Fill>
void run_gateway(const Signature& sig, int nlhs, mxArray** plhs, int nrhs, const mxArray* const* prhs,
                 Check&& check, Fill&& fill) {
  static_assert(std::is_trivially_destructible_v<Work> &&
                    std::is_trivially_destructible_v<std::decay_t<Check>> &&
                    std::is_trivially_destructible_v<std::decay_t<Fill>>,
                "a host exit would skip their destructors");
  if (nrhs != sig.inputs) host::error(sig.input_message);
  if (nlhs > sig.max_outputs) host::error(kTooManyOutputs);
  if (nlhs > 1 && host::unset_output_wanted(nlhs)) host::error(kUnsetOutputWanted);
  for (int i = 0; i < nrhs; ++i) {
    const std::uint64_t refused = host::prepare(prhs[i]);
    if (refused != 0) raise(Error{kOutOfMemory, refused});
  }
  OutputPlan plan;
  Work work{};
  Error failure = guarded([&] { check(plan, work); });
  if (failure.text != nullptr) raise(failure);
  mxArray* const out = host::create(plan);
  if (out == nullptr) host::error(kInternalError);
  plhs[0] = out;  // the host's from here on
  failure = guarded([&] { fill(host::data(out), static_cast<const Work&>(work)); });
  if (failure.text != nullptr) raise(failure);
  const std::uint64_t untaken = host::handover(out);
  if (untaken != 0) raise(Error{kOutOfMemory, untaken});
}

// Runs f(type_tag<T>{}) for the element type of class `id`, or refuses it.
template <class List, class F>
void dispatch_class(List list, int id, F&& f) {
  if (!visit_class(list, id, f)) fail(kClassNotSupported);
}

namespace detail {

// The fill of one element class, as run_class_gateway keeps it.
template <class T, class Fill, class Work>
void fill_as(const Fill& fill, const void* in, void* out, const Work& work) {
  fill(static_cast<const T*>(in), static_cast<T*>(out), work);
}

template <class Work, class Fill>
struct ClassWork {
  Work work;
  const void* in;  // the first input's elements
  void (*fill)(const Fill& fill, const void* in, void* out, const Work& work);
};

}  // namespace detail

// The call of a gateway whose output has the element class T of its first
// input, one of `classes` (any other is refused): `check(type_tag<T>{}, plan,
// work)` is the guarded checks, which return how many of the first input's
// leading elements the fill reads; `fill(const T* in, T* out, work)` the
// guarded fill, given those elements and the output's. The frame picks the
// fill of the class in the checks and keeps it beside `work`, so the
// plug-in erases no type; the exit contract is run_gateway's.
template <class Work, class List, class Check, class Fill>
void run_class_gateway(const Signature& sig, List classes, int nlhs, mxArray** plhs, int nrhs,
                       const mxArray** prhs, Check&& check, Fill&& fill) {
  using Kept = detail::ClassWork<Work, std::decay_t<Fill>>;
  run_gateway<Kept>(
      sig, nlhs, plhs, nrhs, prhs,
      [&](OutputPlan& plan, Kept& kept) {
        dispatch_class(classes, host::class_id(prhs[0]), [&](auto tag) {
          using T = typename decltype(tag)::type;
          const std::int64_t used = check(tag, plan, kept.work);
          if (plan.cls != element_class<T>::id) fail(kInternalError);  // the fill writes T
          kept.in = host::data(prhs[0], used);
          kept.fill = &detail::fill_as<T, std::decay_t<Fill>, Work>;
        });
      },
      [&](void* out, const Kept& kept) { kept.fill(fill, kept.in, out, kept.work); });
}

// A threaded plug-in's input dimensions, as its checks take them: rows and
// columns at least, none negative.
inline std::vector<std::int32_t> stack_dims(std::vector<std::int32_t> dims) {
  if (dims.size() < 2) fail(kTooFewDimensions);
  for (const std::int32_t d : dims)
    if (d < 0) fail(kInternalError);  // no host array has such a size
  return dims;
}

// The dimensions of a threaded plug-in's input, which must be a double
// array (stack_dims).
inline std::vector<std::int32_t> double_stack_dims(const mxArray* a) {
  if (host::class_id(a) != kDouble) fail(kClassNotSupported);
  return stack_dims(host::dims(a));
}

// Plans for the two kinds of output.
inline OutputPlan matrix_plan(std::int32_t m, std::int32_t n, int cls) {
  OutputPlan p;
  p.cls = cls;
  p.ndims = 2;
  p.dims[0] = m;
  p.dims[1] = n;
  return p;
}

inline OutputPlan double_array_plan(const std::vector<std::int32_t>& dims) {
  if (dims.size() > static_cast<std::size_t>(kMaxDims)) fail(kTooLarge);
  OutputPlan p;
  p.cls = kDouble;
  p.matrix = false;
  p.ndims = static_cast<std::int32_t>(dims.size());
  for (std::size_t i = 0; i < dims.size(); ++i) p.dims[i] = dims[i];
  return p;
}

// Number of elements of an array with these dimensions, saturated so that
// no product of host sizes can overflow.
inline std::int64_t element_count(const std::vector<std::int32_t>& dims) {
  std::int64_t n = 1;
  for (std::int32_t d : dims) {
    if (d <= 0) return 0;
    n = n > INT64_MAX / d ? INT64_MAX : n * d;
  }
  return n;
}

// Clears `count` elements of `width` bytes; hosts promise nothing about a new
// array's first content.
inline void zero_fill(void* p, std::int64_t count, std::size_t width) {
  if (count > 0) std::memset(p, 0, static_cast<std::size_t>(count) * width);
}

}  // namespace frame
