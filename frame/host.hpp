// Host binding: the few host operations the gateways use, with 32-bit sizes.
//
// Three bindings sit behind one set of wrappers in frame::host:
//  - the host's classic binary interface (the default), declared here from
//    scratch: opaque mxArray, 32-bit `_700` entry points;
//  - GNU Octave's MEX interface (FRAME_HOST_OCTAVE), through Octave's own
//    mex.h, whose sizes are 64-bit and get checked against the 32-bit limits
//    here;
//  - GNU Octave's own C++ API (FRAME_HOST_OCTAVE_NATIVE), for a native .oct
//    function: defined in frame/octave_native.cpp, so that Octave's headers
//    stay out of the gateways; mxArray is then that file's own view of an
//    Octave value.
// Gateways call only frame::host, so no binding leaks into them.
#pragma once

#include <cstddef>
#include <cstdlib>
#include <cstdint>
#include <limits>
#include <new>
#include <vector>

#include "frame/error.hpp"

#if defined(FRAME_HOST_OCTAVE)
#include <mex.h>
#else
struct mxArray_tag;
#if !defined(FRAME_OCTAVE_NATIVE_BINDING)
extern "C" {
typedef struct mxArray_tag mxArray;
}
#endif
#endif

#if !defined(FRAME_HOST_OCTAVE) && !defined(FRAME_HOST_OCTAVE_NATIVE)
extern "C" {

typedef enum {
  mxUNKNOWN_CLASS = 0,
  mxCELL_CLASS,
  mxSTRUCT_CLASS,
  mxLOGICAL_CLASS,
  mxCHAR_CLASS,
  mxVOID_CLASS,
  mxDOUBLE_CLASS,
  mxSINGLE_CLASS,
  mxINT8_CLASS,
  mxUINT8_CLASS,
  mxINT16_CLASS,
  mxUINT16_CLASS,
  mxINT32_CLASS,
  mxUINT32_CLASS,
  mxINT64_CLASS,
  mxUINT64_CLASS,
  mxFUNCTION_CLASS
} mxClassID;

typedef enum { mxREAL = 0, mxCOMPLEX } mxComplexity;

mxClassID mxGetClassID(const mxArray* a);
bool mxIsSparse(const mxArray* a);
std::size_t mxGetM(const mxArray* a);
std::size_t mxGetN(const mxArray* a);
double* mxGetPr(const mxArray* a);
int mxGetNumberOfDimensions_700(const mxArray* a);
const int* mxGetDimensions_700(const mxArray* a);
mxArray* mxCreateNumericMatrix_700(int m, int n, mxClassID cls, mxComplexity cplx);
mxArray* mxCreateNumericArray_700(int ndim, const int* dims, mxClassID cls, mxComplexity cplx);
void mexErrMsgTxt(const char* msg);
int mexPrintf(const char* fmt, ...);
}
#endif

namespace frame {

// Outputs of more dimensions than this are refused: the plan that carries
// them to the creation call must be a fixed-size plain array.
inline constexpr std::int32_t kMaxDims = 64;

// The output a gateway's checks decided on, created by the frame outside
// every try block. Plain data only: it lives across the host's creation
// call, which may end the call without running any destructor.
struct OutputPlan {
  int cls = 0;
  bool matrix = true;  // mxCreateNumericMatrix with dims[0], dims[1]; else an array of ndims
  std::int32_t ndims = 0;
  std::int32_t dims[kMaxDims] = {};
};

}  // namespace frame

namespace frame::host {

// A host size as the 32-bit value the plug-ins compute with; larger sizes are
// refused rather than wrapped.
template <class Size>
inline std::int32_t size32(Size s) {
  if (s > static_cast<Size>(std::numeric_limits<std::int32_t>::max())) fail(frame::kTooLarge);
  return static_cast<std::int32_t>(s);
}

#if defined(FRAME_HOST_OCTAVE) || defined(FRAME_HOST_OCTAVE_NATIVE)
// Octave stores all `nlhs` outputs a call requests, those the plug-in left
// unset as undefined values: true unless every output past the first is
// ignored (~). Asks Octave's evaluator (frame/octave_outputs.cpp).
bool unset_output_wanted(int nlhs);
#else
// The host reports an output left unset itself.
inline bool unset_output_wanted(int) { return false; }
#endif

#if defined(FRAME_HOST_OCTAVE_NATIVE)

// The class identifier of an argument as the MEX interface would report it
// (a sparse array counts as no class, as below); its rows; its columns (the
// product of every dimension past the first); its real data, read in place
// where Octave stores it as one block, else copied (of the first `used`
// elements only, where Octave computes them one by one: a range, the real
// parts of a complex array), a refused copy failing with its bytes; its
// dimensions.
int class_id(const mxArray_tag* a);
std::int32_t rows(const mxArray_tag* a);
std::int32_t cols(const mxArray_tag* a);
void* data(const mxArray_tag* a, std::int64_t used);
inline void* data(const mxArray_tag* a) { return data(a, -1); }
std::vector<std::int32_t> dims(const mxArray_tag* a);

// Arguments are read when the checks ask for them.
inline std::uint64_t prepare(const mxArray_tag*) { return 0; }

// An uninitialised output that Octave adopts as it is once the call returns;
// a refused allocation ends the call with the message Octave's MEX interface
// gives for it.
mxArray_tag* create(const OutputPlan& plan);
inline std::uint64_t handover(const mxArray_tag*) { return 0; }

// Octave's error, worded as its MEX interface words mexErrMsgTxt's.
[[noreturn]] void error(const char* msg);
void print(const char* text);

#else

// A sparse array reports its element class but its data block holds only the
// nonzeros, so reading it as a dense block would run past its end: it counts
// as a class no plug-in accepts.
inline int class_id(const mxArray* a) {
  return mxIsSparse(a) ? static_cast<int>(mxUNKNOWN_CLASS) : static_cast<int>(mxGetClassID(a));
}

inline std::int32_t rows(const mxArray* a) { return size32(mxGetM(a)); }
inline std::int32_t cols(const mxArray* a) { return size32(mxGetN(a)); }

#if defined(FRAME_HOST_OCTAVE)

// Octave documents mxGetPr for double arrays only; mxGetData is its accessor
// of the same real block for every class.
inline void* data(const mxArray* a) { return mxGetData(a); }
inline void* data(const mxArray* a, std::int64_t) { return mxGetData(a); }

// Octave's MEX interface copies a range, a complex or a diagonal matrix into
// a block of its own when its data are first asked for: so that ask comes
// here, before the checks, for every numeric argument. The copy replaces
// Octave's view of the value, whose dimension vector, once asked for, would
// be lost with it (16 bytes a call and more). A copy Octave cannot allocate
// ends the call by Octave's error, or throws std::bad_alloc, which Octave
// does not survive once it leaves the plug-in: that one is caught here and
// returned as the bytes of the block asked for (0: no failure).
inline std::uint64_t prepare(const mxArray* a) {
  const int id = class_id(a);
  if (id < mxDOUBLE_CLASS || id > mxUINT64_CLASS) return 0;
  try {
    (void)mxGetData(a);
    return 0;
  } catch (const std::bad_alloc&) {
    return static_cast<std::uint64_t>(mxGetNumberOfElements(a)) * mxGetElementSize(a);
  }
}

inline std::vector<std::int32_t> dims(const mxArray* a) {
  const mwSize n = mxGetNumberOfDimensions(a);
  const mwSize* d = mxGetDimensions(a);
  std::vector<std::int32_t> out;
  out.reserve(static_cast<std::size_t>(n));
  for (mwSize i = 0; i < n; ++i) out.push_back(size32(d[i]));
  return out;
}

// The plan's dimensions widened on the stack: a vector would be lost when the
// host's creation call ends the call.
inline mxArray* create(const OutputPlan& plan) {
  if (plan.matrix)
    return mxCreateNumericMatrix(static_cast<mwSize>(plan.dims[0]), static_cast<mwSize>(plan.dims[1]),
                                 static_cast<mxClassID>(plan.cls), mxREAL);
  mwSize wide[kMaxDims];
  for (std::int32_t i = 0; i < plan.ndims; ++i) wide[i] = static_cast<mwSize>(plan.dims[i]);
  return mxCreateNumericArray(static_cast<mwSize>(plan.ndims), wide, static_cast<mxClassID>(plan.cls), mxREAL);
}

// Octave copies a MEX result into an array of its own once mexFunction
// returns, while the result still stands, and a copy it cannot allocate
// ends in its error without the function's name: so the room for that copy
// is asked for last, and a result Octave could not take is returned as its
// bytes, for the refusal a refused creation gets (0: Octave can take it).
inline std::uint64_t handover(const mxArray* out) {
  const std::size_t bytes = mxGetNumberOfElements(out) * mxGetElementSize(out);
  if (bytes == 0) return 0;
  void* volatile room = std::malloc(bytes);  // volatile: kept, though never written
  if (room == nullptr) return bytes;
  std::free(room);
  return 0;
}
#else
inline void* data(const mxArray* a) { return mxGetPr(a); }
inline void* data(const mxArray* a, std::int64_t) { return mxGetPr(a); }

// The host's arrays are blocks already.
inline std::uint64_t prepare(const mxArray*) { return 0; }

// The host takes the result as it is.
inline std::uint64_t handover(const mxArray*) { return 0; }

inline std::vector<std::int32_t> dims(const mxArray* a) {
  const int n = mxGetNumberOfDimensions_700(a);
  const int* d = mxGetDimensions_700(a);
  std::vector<std::int32_t> out;
  out.reserve(static_cast<std::size_t>(n > 0 ? n : 0));
  for (int i = 0; i < n; ++i) out.push_back(d[i]);
  return out;
}

inline mxArray* create(const OutputPlan& plan) {
  if (plan.matrix)
    return mxCreateNumericMatrix_700(plan.dims[0], plan.dims[1], static_cast<mxClassID>(plan.cls), mxREAL);
  return mxCreateNumericArray_700(plan.ndims, plan.dims, static_cast<mxClassID>(plan.cls), mxREAL);
}
#endif

// Does not return: the host leaves the gateway by its own mechanism.
[[noreturn]] inline void error(const char* msg) {
  mexErrMsgTxt(msg);
  std::abort();  // a host whose error call returned: never go on with the call
}
inline void print(const char* text) { mexPrintf("%s", text); }

#endif

}  // namespace frame::host
