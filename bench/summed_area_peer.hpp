// The expert's peer for summed_area_stack: a hand-vectorised two-pass
// summed-area pipeline with its own pool of threads, the schedule an expert
// would write with a pipeline compiler. Its sums are grouped differently
// (row prefixes first, then column prefixes of those), so its bits differ;
// it is a peer for time only.
//
//  - fewer planes than threads: two passes over the whole stack. Pass 1,
//    over strips of 64 rows in parallel: each row's running sum across the
//    columns, vectorised down the rows (contiguous in column-major order).
//    Pass 2, over blocks of 8 columns in parallel: each column's running
//    sum down the rows, the block's 8 columns as 8 independent chains.
//  - otherwise, one fused pass per plane, each thread on its own planes:
//    per strip of 64 rows both passes, the strip still in cache for the
//    second.
// The pool's threads live from the first call to the end of the program and
// wait for work spinning briefly, then sleeping, as such pools do.
#pragma once

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

// Included before any other header that brings in the intrinsics: GCC 12
// takes the deliberately undefined registers of some 512-bit shuffles for
// uninitialised ones, and only where their header is first read.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#pragma GCC diagnostic ignored "-Wuninitialized"
#include <immintrin.h>
#pragma GCC diagnostic pop
#pragma GCC push_options
#pragma GCC target("avx512f")
#include "frame/vector_avx512.hpp"
#pragma GCC pop_options

namespace peer {

class Pool {
 public:
  explicit Pool(int threads) : threads_(threads) {
    for (int i = 1; i < threads_; ++i) workers_.emplace_back([this, i] { loop(i); });
  }
  ~Pool() {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      stop_ = true;
      ++generation_;
    }
    wake_.notify_all();
    for (std::thread& t : workers_) t.join();
  }
  int threads() const { return threads_; }

  // Runs task(i) for every i in [0, n) over the pool and the calling thread.
  void run(std::int64_t n, const std::function<void(std::int64_t)>& task) {
    task_ = &task;
    next_.store(0, std::memory_order_relaxed);
    count_ = n;
    pending_.store(threads_ - 1, std::memory_order_relaxed);
    {
      std::lock_guard<std::mutex> lock(mutex_);
      ++generation_;
    }
    wake_.notify_all();
    work();
    while (pending_.load(std::memory_order_acquire) != 0) std::this_thread::yield();
  }

 private:
  void work() {
    for (std::int64_t i = next_.fetch_add(1, std::memory_order_relaxed); i < count_;
         i = next_.fetch_add(1, std::memory_order_relaxed))
      (*task_)(i);
  }
  void loop(int) {
    std::uint64_t seen = 0;
    for (;;) {
      for (int spin = 0; spin < 20000 && generation_seen() == seen; ++spin) std::this_thread::yield();
      {
        std::unique_lock<std::mutex> lock(mutex_);
        wake_.wait(lock, [&] { return generation_ != seen; });
        seen = generation_;
        if (stop_) return;
      }
      work();
      pending_.fetch_sub(1, std::memory_order_acq_rel);
    }
  }
  std::uint64_t generation_seen() {
    std::lock_guard<std::mutex> lock(mutex_);
    return generation_;
  }

  int threads_;
  std::vector<std::thread> workers_;
  std::mutex mutex_;
  std::condition_variable wake_;
  std::uint64_t generation_ = 0;
  bool stop_ = false;
  const std::function<void(std::int64_t)>* task_ = nullptr;
  std::atomic<std::int64_t> next_{0};
  std::int64_t count_ = 0;
  std::atomic<int> pending_{0};
};

inline constexpr std::ptrdiff_t kStripRows = 64;
inline constexpr std::ptrdiff_t kBlockColumns = 8;

// Compiled for the widest registers the processor has, as such a pipeline is.
#define PEER_VECTOR_CLONES __attribute__((target_clones("avx512f", "avx2", "default")))

// Pass 1 on rows [i0, i1) of a plane: out(i+1, j+1) = out(i+1, j) + in(i, j).
PEER_VECTOR_CLONES inline void row_prefix(const double* in, std::ptrdiff_t h, std::ptrdiff_t w, double* out,
                                          std::ptrdiff_t i0, std::ptrdiff_t i1) {
  const std::ptrdiff_t ld = h + 1;
  for (std::ptrdiff_t i = i0; i < i1; ++i) out[i + 1] = 0.0;
  for (std::ptrdiff_t j = 0; j < w; ++j) {
    const double* x = in + j * h;
    const double* left = out + j * ld + 1;
    double* o = out + (j + 1) * ld + 1;
#pragma GCC ivdep
    for (std::ptrdiff_t i = i0; i < i1; ++i) o[i] = left[i] + x[i];
  }
}

// Pass 2 on columns [c0, c1) (1 to w) and rows [r0, r1) (1 to h), the rows
// above r0 done: out(r, c) += out(r-1, c). Blocks of 8 columns, 8 rows at a
// time: each column's 8 rows loaded whole, transposed into rows of the
// block's columns, summed down as one register, transposed back.
#pragma GCC push_options
#pragma GCC target("avx512f")
inline void column_prefix_512(std::ptrdiff_t h, double* out, std::ptrdiff_t c0, std::ptrdiff_t c1,
                              std::ptrdiff_t r0, std::ptrdiff_t r1) {
  using Ops = frame::vector_avx512::Ops;
  const std::ptrdiff_t ld = h + 1;
  std::ptrdiff_t c = c0;
  for (; c + kBlockColumns <= c1; c += kBlockColumns) {
    double* o = out + c * ld;
    alignas(64) double last[kBlockColumns];
    for (std::ptrdiff_t k = 0; k < kBlockColumns; ++k) last[k] = o[k * ld + r0 - 1];
    __m512d run = _mm512_load_pd(last);
    std::ptrdiff_t r = r0;
    for (; r + 8 <= r1; r += 8) {
      __m512d v[8];
      for (int k = 0; k < 8; ++k) v[k] = _mm512_loadu_pd(o + k * ld + r);
      Ops::transpose(v);
      for (int j = 0; j < 8; ++j) v[j] = run = _mm512_add_pd(run, v[j]);
      Ops::transpose(v);
      for (int k = 0; k < 8; ++k) _mm512_storeu_pd(o + k * ld + r, v[k]);
    }
    _mm512_store_pd(last, run);
    for (std::ptrdiff_t k = 0; k < kBlockColumns; ++k)
      for (std::ptrdiff_t rr = r; rr < r1; ++rr) o[k * ld + rr] = last[k] = last[k] + o[k * ld + rr];
  }
  for (; c < c1; ++c) {
    double* o = out + c * ld;
    for (std::ptrdiff_t rr = r0; rr < r1; ++rr) o[rr] += o[rr - 1];
  }
}
#pragma GCC pop_options

// The same with 8 scalar chains, where the processor lacks those registers.
inline void column_prefix_scalar(std::ptrdiff_t h, double* out, std::ptrdiff_t c0, std::ptrdiff_t c1,
                                 std::ptrdiff_t r0, std::ptrdiff_t r1) {
  const std::ptrdiff_t ld = h + 1;
  std::ptrdiff_t c = c0;
  for (; c + kBlockColumns <= c1; c += kBlockColumns) {
    double* o = out + c * ld;
    double run[kBlockColumns];
    for (std::ptrdiff_t k = 0; k < kBlockColumns; ++k) run[k] = o[k * ld + r0 - 1];
    for (std::ptrdiff_t r = r0; r < r1; ++r)
      for (std::ptrdiff_t k = 0; k < kBlockColumns; ++k) o[k * ld + r] = run[k] = run[k] + o[k * ld + r];
  }
  for (; c < c1; ++c) {
    double* o = out + c * ld;
    for (std::ptrdiff_t r = r0; r < r1; ++r) o[r] += o[r - 1];
  }
}

inline void column_prefix(std::ptrdiff_t h, double* out, std::ptrdiff_t c0, std::ptrdiff_t c1, std::ptrdiff_t r0,
                          std::ptrdiff_t r1) {
  static const bool wide = __builtin_cpu_supports("avx512f");
  if (wide) return column_prefix_512(h, out, c0, c1, r0, r1);
  column_prefix_scalar(h, out, c0, c1, r0, r1);
}

// The tables of `planes` h-by-w planes (borders included) on the pool.
inline void summed_area(Pool& pool, const double* in, std::int32_t h, std::int32_t w, std::int32_t planes,
                        double* out) {
  const std::ptrdiff_t hh = h, ww = w, ld = hh + 1;
  const std::ptrdiff_t in_plane = hh * ww, out_plane = ld * (ww + 1);
  const std::ptrdiff_t strips = (hh + kStripRows - 1) / kStripRows;
  auto border = [&](double* table) {
    for (std::ptrdiff_t c = 0; c <= ww; ++c) table[c * ld] = 0.0;
  };
  if (planes >= pool.threads()) {
    pool.run(planes, [&](std::int64_t p) {
      const double* x = in + p * in_plane;
      double* table = out + p * out_plane;
      border(table);
      for (std::ptrdiff_t s = 0; s < strips; ++s) {
        const std::ptrdiff_t i0 = s * kStripRows, i1 = std::min(hh, i0 + kStripRows);
        row_prefix(x, hh, ww, table, i0, i1);
        if (s > 0) column_prefix(hh, table, 1, ww + 1, i0 + 1, i1 + 1);
        else column_prefix(hh, table, 1, ww + 1, 2, i1 + 1);
      }
    });
    return;
  }
  pool.run(planes * strips, [&](std::int64_t t) {
    const std::ptrdiff_t p = t / strips, s = t % strips;
    const std::ptrdiff_t i0 = s * kStripRows, i1 = std::min(hh, i0 + kStripRows);
    double* table = out + p * out_plane;
    if (s == 0) border(table);
    row_prefix(in + p * in_plane, hh, ww, table, i0, i1);
  });
  const std::ptrdiff_t blocks = (ww + kBlockColumns - 1) / kBlockColumns;
  pool.run(planes * blocks, [&](std::int64_t t) {
    const std::ptrdiff_t p = t / blocks, b = t % blocks;
    const std::ptrdiff_t c0 = 1 + b * kBlockColumns, c1 = std::min(ww + 1, c0 + kBlockColumns);
    column_prefix(hh, out + p * out_plane, c0, c1, 2, hh + 1);
  });
}

}  // namespace peer
