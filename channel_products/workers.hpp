// The stack path of channel_products behind its gateway, host-free: the
// pixels dealt out over four workers. Tests and benchmarks drive it directly.
#pragma once

#include <cstdint>

#include "frame/fanout.hpp"

namespace channel_products {

// One call's work, the same for every worker.
struct Work {
  const double* X;          // numblock stacks of h*w*numchannel doubles, only read
  double* Y;                // numblock stacks of h*w*numchannel(numchannel+1)/2 doubles
  std::int32_t h;           // rows
  std::int32_t w;           // columns
  std::int32_t numchannel;  // channels of one stack
  std::int32_t numblock;    // stacks, one after the other; 0 when the output is empty
};

// Worker entry: the products of the worker's quarter of all pixels.
frame::WorkerResult FRAME_WORKER_CALL creCorr(void* arg);

// `out` receives numblock stacks of pair planes, every element written,
// whatever it held before.
void compute(const double* in, std::int32_t h, std::int32_t w, std::int32_t numchannel, std::int32_t numblock,
             double* out);

}  // namespace channel_products
