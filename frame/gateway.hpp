// The shape every gateway shares: count tests, a try block that decides the
// message, the class dispatch and the hand-over of the output to the host.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <exception>
#include <vector>

#include "frame/elements.hpp"
#include "frame/error.hpp"
#include "frame/exports.hpp"
#include "frame/host.hpp"

// The host entry point, as each plug-in defines it.
#define FRAME_MEX_FUNCTION \
  FRAME_EXPORT void mexFunction(int nlhs, mxArray* plhs[], int nrhs, const mxArray* prhs[])

namespace frame {

inline constexpr const char* kTooManyOutputs = "Too many output arguments.";
inline constexpr const char* kClassNotSupported = "sorry class not supported!";
inline constexpr const char* kInternalError = "Internal error";
inline constexpr const char* kOneInput = "Exactly one input arguments required.";
inline constexpr const char* kTwoInputs = "Exactly two input arguments required.";
// The threaded plug-ins' stacks need rows and columns; the text ends in a line feed.
inline constexpr const char* kTooFewDimensions = "number of dimensions of input must be at least 2 !\n";

struct Signature {
  int inputs;
  const char* input_message;
  int max_outputs;
};

// One input, at most one output: every plug-in but symunpack.
inline constexpr Signature kOneInOneOut{1, kOneInput, 1};

// Runs `body` behind the two count tests. Real hosts leave their error call
// by an exception, so the error is raised only once the try block is left:
// a catch-all around it would turn every message into "Internal error". For
// the same reason a host operation's own exit (through_host) passes through.
template <class Body>
void run_gateway(const Signature& sig, int nlhs, int nrhs, Body&& body) {
  if (nrhs != sig.inputs) host::error(sig.input_message);
  if (nlhs > sig.max_outputs) host::error(kTooManyOutputs);
  const char* message = nullptr;
  std::exception_ptr host_exit;
  try {
    body();
  } catch (const Error& e) {
    message = e.text;
  } catch (const HostExit& e) {
    host_exit = e.exit;
  } catch (...) {
    message = kInternalError;
  }
  if (host_exit) std::rethrow_exception(host_exit);
  if (message != nullptr) host::error(message);
}

// Runs f(type_tag<T>{}) for the element type of class `id`, or refuses it.
template <class List, class F>
void dispatch_class(List list, int id, F&& f) {
  if (!visit_class(list, id, f)) fail(kClassNotSupported);
}

// The dimensions of a threaded plug-in's input, which must be a double
// array of rows and columns at least.
inline std::vector<std::int32_t> double_stack_dims(const mxArray* a) {
  if (host::class_id(a) != kDouble) fail(kClassNotSupported);
  std::vector<std::int32_t> dims = host::dims(a);
  if (dims.size() < 2) fail(kTooFewDimensions);
  return dims;
}

// Stores a new array in the first output slot at once (it is the host's from
// then on) and returns its data.
inline void* store_output(mxArray** plhs, mxArray* out) {
  if (out == nullptr) fail(kInternalError);
  plhs[0] = out;
  return host::data(out);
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
