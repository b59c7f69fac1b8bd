// channel_products' workers when threads cannot be started: the host-free
// workers are linked in, so the fan-out's seam is reachable.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "channel_products/workers.hpp"
#include "frame/fanout.hpp"
#include "tests/channel_products_reference.hpp"
#include "tests/support.hpp"

namespace {

using namespace testing_support;

TEST(ChannelProductsFanout, OutputIsCompleteWhateverThreadsFailToStart) {
  // Two stacks, pixel ranges cutting columns and the stack boundary.
  const std::vector<double> in = random_doubles(37 * 29 * 3 * 2, 31);
  const std::vector<double> expected = channel_products_reference(in, 37, 29, 3, 2);
  bool (*const refusals[])(std::int32_t) = {
      [](std::int32_t) { return false; },
      [](std::int32_t id) { return id == 2; },
      [](std::int32_t id) { return id == 1 || id == 4; },
      [](std::int32_t id) { return id != 3; },
      [](std::int32_t) { return true; },
  };
  const ForcedPath threads(frame::fanout_seam::Path::threads);  // the stack is small
  for (std::size_t k = 0; k < std::size(refusals); ++k) {
    SCOPED_TRACE(k);
    RefusedStarts refused(refusals[k]);
    std::vector<double> out(expected.size(), -123.0);  // garbage: every element is written
    channel_products::compute(in.data(), 37, 29, 3, 2, out.data());
    EXPECT_TRUE(same_bits(out, expected));
  }
}

}  // namespace
