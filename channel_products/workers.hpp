// The stack path of channel_products behind its gateway, host-free: the
// pixels dealt out in four workers' shares. Tests and benchmarks drive it
// directly.
#pragma once

#include <cstdint>

namespace channel_products {

// One call: what every worker reads, with the sizes worked out once.
struct Job {
  const double* in;        // `stacks` stacks of h*w*channels doubles, only read
  double* out;             // `stacks` stacks of h*w*pairs doubles
  std::int32_t h;          // rows
  std::int32_t w;          // columns
  std::int32_t channels;   // of one stack
  std::int32_t stacks;     // one after the other; 0 when the output is empty
  std::int64_t plane;      // h*w pixels
  std::int64_t pairs;      // pair_count(channels)
  std::int64_t pixels;     // plane*stacks, dealt out over the workers
  std::int64_t out_count;  // pixels*pairs
  std::int64_t cells;      // cells read plus cells written, which choose the path
  std::int64_t piece;      // pixels a kernel pass takes at most
  bool stream;             // the output is written with streaming stores
};

// The job of `stacks` h-by-w-by-channels stacks, for sizes whose output's
// element count the caller has checked against 32 bits. `out` may follow
// later.
Job make_job(const double* in, std::int32_t h, std::int32_t w, std::int32_t channels, std::int32_t stacks,
             double* out = nullptr);

// Worker k's share: the products of the k-th contiguous quarter of all pixels.
void pixel_share(std::int32_t k, const Job& job);

// Every element of the job's output written, whatever it held before.
void run(const Job& job);

}  // namespace channel_products
