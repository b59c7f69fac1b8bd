// channel_products(X): at every pixel of an h-by-w-by-C double stack, the
// product of each channel pair a <= b, pairs in packed order, as an
// h-by-w-by-C(C+1)/2 stack. Further dimensions are further stacks.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "channel_products/corr_kernels.hpp"
#include "frame/fanout.hpp"
#include "frame/gateway.hpp"
#include "frame/memory.hpp"
#include "frame/stream.hpp"

namespace {

// Range cuts on whole 64-byte lines of doubles.
constexpr std::int64_t kLineElements = 8;
// A worker's range goes through the kernel in pieces whose input channels
// fit the core's own cache together, so that each pair plane reads them from
// there rather than from memory again.
constexpr std::int64_t kPieceInputBytes = 256 * 1024;
constexpr std::int64_t kMinPiece = 512;

// The work description: written by the gateway before the workers start,
// only read while they run.
const double* X = nullptr;
double* Y = nullptr;
std::int32_t h = 0;
std::int32_t w = 0;
std::int32_t numchannel = 0;
std::int32_t numblock = 0;  // h-by-w-by-numchannel stacks one after the other; 0 when the output is empty

// Worker k streams through the k-th contiguous quarter of all pixels (of all
// stacks, in memory order), so no two workers share an output cache line and
// each one is the first to touch its part of the fresh output. Large outputs
// are written with streaming stores.
frame::WorkerResult FRAME_WORKER_CALL creCorr(void* arg) {
  const std::int32_t k = frame::worker_id(arg);
  const std::int32_t blocks = numblock;
  if (blocks <= 0) return frame::kWorkerDone;
  const std::int32_t rows = h;
  const std::int32_t cols = w;
  const std::int32_t c = numchannel;
  const double* in = X;
  double* out = Y;

  const std::int64_t plane = std::int64_t{rows} * cols;
  const std::int64_t pairs = std::int64_t{c} * (c + 1) / 2;
  const auto out_bytes = static_cast<std::size_t>(plane * pairs * blocks) * sizeof(double);
  const bool stream = out_bytes >= frame::kStreamingBytes;
  const std::int64_t fit = kPieceInputBytes / std::int64_t{sizeof(double)} / c;
  const std::int64_t piece = std::max(kMinPiece, fit / kLineElements * kLineElements);
  const frame::Share share = frame::contiguous_share(k, plane * blocks, kLineElements);
  for (std::int64_t g = share.begin; g < share.end;) {
    const std::int64_t first = g / plane * plane;  // the stack that pixel g is in
    const std::int64_t end = std::min(share.end - first, plane);
    for (std::int64_t q = g - first; q < end; q += piece)
      channel_products::creCorrRange(in + first * c, out + first * pairs, rows, cols, c, q,
                                     std::min(q + piece, end), stream);
    g = first + end;
  }
  return frame::kWorkerDone;
}

struct Call {
  const double* in;
  std::int32_t h;
  std::int32_t w;
  std::int32_t c;
  std::int64_t count;  // output elements
};

void check(const mxArray* input, frame::OutputPlan& plan, Call& call) {
  std::vector<std::int32_t> dims = frame::double_stack_dims(input);
  const auto* x = static_cast<const double*>(frame::host::data(input));
  for (std::int32_t d : dims)
    if (d < 0) frame::fail(frame::kInternalError);  // no host array has such a size
  const std::int32_t c = dims.size() > 2 ? dims[2] : 1;
  const std::int64_t twice = std::int64_t{c} * (std::int64_t{c} + 1);
  if (twice > INT32_MAX) frame::fail(frame::kTooLarge);
  call = {x, dims[0], dims[1], c, 0};
  if (dims.size() > 2) dims[2] = static_cast<std::int32_t>(twice / 2);
  call.count = frame::element_count(dims);
  if (call.count > INT32_MAX) frame::fail(frame::kTooLarge);
  plan = frame::double_array_plan(dims);
}

void fill(void* out, const Call& call) {
  auto* y = static_cast<double*>(out);
  // No clearing: the workers write every element, so their own writes are
  // the first touch of the fresh block, shared out among them.
  frame::advise_huge_pages(y, static_cast<std::size_t>(call.count) * sizeof(double));

  const std::int64_t pairs = std::int64_t{call.c} * (call.c + 1) / 2;
  X = call.in;
  Y = y;
  h = call.h;
  w = call.w;
  numchannel = call.c;
  numblock = call.count > 0 ? static_cast<std::int32_t>(call.count / (std::int64_t{h} * w * pairs)) : 0;
  frame::runWorkers(creCorr);
}

}  // namespace

FRAME_MEX_FUNCTION {
  frame::run_gateway<Call>(
      frame::kOneInOneOut, nlhs, plhs, nrhs,
      [&](frame::OutputPlan& plan, Call& call) { check(prhs[0], plan, call); }, fill);
}
