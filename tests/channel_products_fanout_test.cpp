// channel_products when worker threads cannot be started. The gateway is
// compiled into this program, so the fan-out's seam is reachable; the calls
// still go through the stand-in host's libraries.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "frame/fanout.hpp"
#include "host/state.hpp"
#include "tests/channel_products_reference.hpp"
#include "tests/support.hpp"

extern "C" void mexFunction(int nlhs, mxArray_tag* plhs[], int nrhs, const mxArray_tag* prhs[]);

namespace {

using namespace testing_support;

std::vector<double> call_in_process(const mxArray_tag* in) {
  mxArray_tag* plhs[1] = {nullptr};
  const mxArray_tag* prhs[1] = {in};
  standin::detail::begin_call();
  mexFunction(1, plhs, 1, prhs);
  standin::detail::end_call();
  standin::Array out(plhs[0]);
  return standin::values<double>(out.get());
}

TEST(ChannelProductsFanout, OutputIsCompleteWhateverThreadsFailToStart) {
  // Two stacks, pixel ranges cutting columns and the stack boundary.
  const std::vector<int> dims = {37, 29, 3, 2};
  const std::vector<double> in = random_doubles(37 * 29 * 3 * 2, 31);
  const std::vector<double> expected = channel_products_reference(in, 37, 29, 3, 2);
  standin::Array a = standin::make<double>(dims, in);
  bool (*const refusals[])(std::int32_t) = {
      [](std::int32_t) { return false; },
      [](std::int32_t id) { return id == 2; },
      [](std::int32_t id) { return id == 1 || id == 4; },
      [](std::int32_t id) { return id != 3; },
      [](std::int32_t) { return true; },
  };
  for (std::size_t k = 0; k < std::size(refusals); ++k) {
    SCOPED_TRACE(k);
    RefusedStarts refused(refusals[k]);
    EXPECT_TRUE(same_bits(call_in_process(a.get()), expected));
  }
}

}  // namespace
