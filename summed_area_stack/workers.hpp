// The stack path of summed_area_stack behind its gateway, host-free: the
// planes dealt out over four workers. Tests and benchmarks drive it directly.
#pragma once

#include <cstdint>

#include "frame/fanout.hpp"

namespace summed_area_stack {

// One call's work, the same for every worker.
struct Work {
  const double* X;          // numchannel input planes of h*w doubles, only read
  double* IH;               // numchannel output tables of h2*w2 doubles
  std::int32_t h;           // input rows
  std::int32_t w;           // input columns
  std::int32_t h2;          // h + 1
  std::int32_t w2;          // w + 1
  std::int32_t numchannel;  // planes, dealt out over the workers
};

// Worker entry: the tables of the worker's share of the planes, borders
// cleared, every other cell computed.
frame::WorkerResult FRAME_WORKER_CALL creIH(void* arg);

// `out` receives `planes` tables of (rows+1)*(cols+1) doubles, every cell
// written, whatever it held before.
void compute(const double* in, std::int32_t rows, std::int32_t cols, std::int32_t planes, double* out);

}  // namespace summed_area_stack
