// Both threaded plug-ins around the size at which their work stops running
// on the calling thread alone and goes to threads: the same bits either way,
// through the host and through the workers, and threads only from the
// threshold on.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "channel_products/workers.hpp"
#include "frame/fanout.hpp"
#include "summed_area_stack/workers.hpp"
#include "tests/channel_products_reference.hpp"
#include "tests/summed_area_reference.hpp"
#include "tests/support.hpp"

namespace {

using namespace testing_support;

struct Shape {
  const char* plugin;
  std::vector<int> rest;  // dimensions after the first
  int most_threads;       // started from the threshold on, as the CPUs allow; the calling thread is worker 1
};

void PrintTo(const Shape& s, std::ostream* os) { *os << s.plugin << " x" << ::testing::PrintToString(s.rest); }

bool is_summed_area(const Shape& s) { return std::string(s.plugin) == "summed_area_stack"; }

// Cells read plus cells written by a call with `h` rows.
std::int64_t cells(const Shape& s, std::int64_t h) {
  const std::int64_t w = s.rest[0];
  if (is_summed_area(s)) {
    const std::int64_t planes = product_of(s.rest, 1);
    return h * w * planes + (h + 1) * (w + 1) * planes;
  }
  const std::int64_t c = s.rest.size() > 1 ? s.rest[1] : 1;
  return h * w * product_of(s.rest, 2) * (c + c * (c + 1) / 2);
}

// The fewest rows whose call reaches the threshold.
std::int32_t rows_at_threshold(const Shape& s) {
  std::int32_t h = 1;
  while (cells(s, h) < frame::kInlineCells) ++h;
  return h;
}

std::vector<int> dims(const Shape& s, std::int32_t h) {
  std::vector<int> d = {h};
  d.insert(d.end(), s.rest.begin(), s.rest.end());
  return d;
}

// The plain references, over the whole output.
std::vector<double> expected(const Shape& s, std::int32_t h, const std::vector<double>& in) {
  const std::int32_t w = s.rest[0];
  if (is_summed_area(s)) return summed_area_reference(in, h, w, product_of(s.rest, 1));
  const std::int64_t c = s.rest.size() > 1 ? s.rest[1] : 1;
  return channel_products_reference(in, h, w, c, product_of(s.rest, 2));
}

// The workers' own entry into the same work, outputs full of garbage.
std::vector<double> through_workers(const Shape& s, std::int32_t h, const std::vector<double>& in,
                                    std::size_t out_size) {
  std::vector<double> out(out_size, -123.0);
  const std::int32_t w = s.rest[0];
  if (is_summed_area(s)) {
    summed_area_stack::run(
        summed_area_stack::make_job(in.data(), h, w, static_cast<std::int32_t>(product_of(s.rest, 1)), out.data()));
  } else {
    const std::int32_t c = s.rest.size() > 1 ? s.rest[1] : 1;
    channel_products::run(
        channel_products::make_job(in.data(), h, w, c, static_cast<std::int32_t>(product_of(s.rest, 2)), out.data()));
  }
  return out;
}

class AroundTheThreshold : public ::testing::TestWithParam<Shape> {};

TEST_P(AroundTheThreshold, SameBitsOnEitherPathAndThreadsOnlyFromIt) {
  const Shape& s = GetParam();
  const std::int32_t at = rows_at_threshold(s);
  for (const std::int32_t h : {at - 1, at, at + 1}) {
    SCOPED_TRACE("rows " + std::to_string(h) + ", cells " + std::to_string(cells(s, h)));
    const std::vector<int> d = dims(s, h);
    const std::vector<double> in = random_doubles(static_cast<std::size_t>(product_of(d, 0)), 17 + h);
    const std::vector<double> want = expected(s, h, in);

    const standin::CallResult r = call(s.plugin, {standin::make<double>(d, in).get()});
    ASSERT_FALSE(r.error) << *r.error;
    EXPECT_TRUE(same_bits(standin::values<double>(r.out()), want)) << "through the host";

      const Load idle(0);
    CountingStarts counting;
    EXPECT_TRUE(same_bits(through_workers(s, h, in, want.size()), want)) << "through the workers";
    // Whether a started thread finds work left depends on timing: the
    // first start is always asked for.
    const int most = h >= at ? std::min(s.most_threads, frame::usable_cpus() - 1) : 0;
    EXPECT_LE(CountingStarts::asked(), most);
    EXPECT_GE(CountingStarts::asked(), std::min(most, 1));
  }
}

INSTANTIATE_TEST_SUITE_P(Plugins, AroundTheThreshold,
                         ::testing::Values(Shape{"summed_area_stack", {256}, 3},
                                           Shape{"summed_area_stack", {40, 2, 3}, 3},
                                           Shape{"channel_products", {256}, 3},
                                           Shape{"channel_products", {20, 3, 2}, 3}));

}  // namespace
