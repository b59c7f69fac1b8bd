// Scoped settings of the fan-out's seams: each puts the seam back on the way
// out, also when an assertion ends the test early.
#pragma once

#include <cstdint>

#include "frame/fanout.hpp"

namespace testing_support {

// Forces the thread path or the calling thread's whatever the work's size.
struct ForcedPath {
  explicit ForcedPath(frame::fanout_seam::Path p) { frame::fanout_seam::path = p; }
  ~ForcedPath() { frame::fanout_seam::path = frame::fanout_seam::Path::by_size; }
  ForcedPath(const ForcedPath&) = delete;
  ForcedPath& operator=(const ForcedPath&) = delete;
};

// Counts the thread starts asked for, refusing none, while it lives.
struct CountingStarts {
  CountingStarts() {
    asked() = 0;
    frame::fanout_seam::refuse_start = [](std::int32_t) { return ++asked(), false; };
  }
  ~CountingStarts() { frame::fanout_seam::refuse_start = nullptr; }
  CountingStarts(const CountingStarts&) = delete;
  CountingStarts& operator=(const CountingStarts&) = delete;

  static int& asked() {
    static int n = 0;
    return n;
  }
};

}  // namespace testing_support
