// summed_area_stack's workers when the planes are fewer than the workers:
// planes cut into tiles that wait for each other, or spare workers clearing
// borders. Bit for bit the row-order rule whichever thread computes what,
// on the calling thread, on forced threads and with refused thread starts;
// threads only where some worker has work.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <set>
#include <string>
#include <vector>

#include "frame/fanout.hpp"
#include "summed_area_stack/band_table.hpp"
#include "summed_area_stack/workers.hpp"
#include "tests/summed_area_reference.hpp"
#include "tests/support.hpp"

namespace {

using namespace testing_support;

// A signalling NaN that no rule produces: the workers write every cell,
// borders included, whatever the output held.
const double kGarbage = bits_to_double(0x7ff4deadbeef0001u);

std::set<std::int32_t> refused;
bool refuse(std::int32_t id) { return refused.count(id) > 0; }

// How the shares are run: in turn on the calling thread, on forced
// threads, or on threads of which some cannot be started (by their number
// in the call; the calling thread is worker 1).
struct Way {
  const char* name;
  frame::fanout_seam::Path path;
  std::set<std::int32_t> refusals;
};
const Way kWays[] = {
    {"calling thread", frame::fanout_seam::Path::calling_thread, {}},
    {"threads", frame::fanout_seam::Path::threads, {}},
    {"the first start refused", frame::fanout_seam::Path::threads, {2}},
    {"the second start refused", frame::fanout_seam::Path::threads, {3}},
    {"the first and third starts refused", frame::fanout_seam::Path::threads, {2, 4}},
    {"all starts refused", frame::fanout_seam::Path::threads, {2, 3, 4}},
};

struct Running {
  explicit Running(const Way& way) : path(way.path) { refused = way.refusals; }
  ~Running() { refused.clear(); }
  ForcedPath path;
  RefusedStarts starts{refuse};
};

// The smallest tiles there are: bands of kMinBandRows rows, blocks of one
// group of eight columns.
void smallest_tiles(const summed_area_stack::Job& job) {
  summed_area_stack::run_in_tiles(job, summed_area_stack::kMinBandRows, 8);
}
// Bands of a few rows more than the least, blocks of three groups.
void wider_tiles(const summed_area_stack::Job& job) {
  summed_area_stack::run_in_tiles(job, summed_area_stack::kMinBandRows + 5, 24);
}
void by_rule(const summed_area_stack::Job& job) { summed_area_stack::run(job); }

// The tests compare finite data only: a NaN or an infinity would spread
// over every cell below and to the right of it, and hide a wrong one.
TEST(SummedAreaSplit, SameBitsAsTheRowOrderRuleAtEveryEdgeOfTilesAndStrips) {
  // Rows around the strips' first and last steps, a band's least height
  // with every remainder of the vector registers' rows (2, 4, 8), and its
  // multiples; columns of every remainder of the groups of eight in
  // flight, which are also the smallest blocks, over one and two groups,
  // and a few past more.
  const std::int32_t band = summed_area_stack::kMinBandRows;
  const std::int32_t rows[] = {1,        7,        8,        9,        31,       32,       33,
                               band,     band + 1, band + 2, band + 3, band + 4, band + 5, band + 6,
                               band + 7, 2 * band - 1, 2 * band, 2 * band + 1, 3 * band};
  std::vector<std::int32_t> columns = {25, 29, 34, 61};
  for (std::int32_t w = 2; w <= 17; ++w) columns.push_back(w);
  const struct {
    const char* name;
    void (*run)(const summed_area_stack::Job&);
  } modes[] = {{"smallest tiles", smallest_tiles}, {"wider tiles", wider_tiles}, {"by the rule", by_rule}};
  std::uint32_t seed = 1;
  for (const std::int32_t h : rows) {
    for (const std::int32_t w : columns) {
      for (const std::int32_t planes : {1, 3}) {
        const std::vector<double> in = random_doubles(static_cast<std::size_t>(h) * w * planes, seed++);
        const std::vector<double> want = summed_area_reference(in, h, w, planes);
        for (const Way& way : kWays) {
          const Running running(way);
          for (const auto& mode : modes) {
            SCOPED_TRACE(::testing::Message() << planes << " x " << h << "-by-" << w << ", " << mode.name << ", "
                                              << way.name);
            std::vector<double> out(want.size(), kGarbage);
            mode.run(summed_area_stack::make_job(in.data(), h, w, planes, out.data()));
            ASSERT_TRUE(same_bits(out, want));
          }
        }
      }
    }
  }
}

TEST(SummedAreaSplit, ManyRoundsOfTilesOnThreads) {
  // Under ThreadSanitizer, a missing order between a tile and the tiles it
  // reads shows up as a race; the rounds vary who computes which tile.
  const std::int32_t h = 3 * summed_area_stack::kMinBandRows + 5, w = 61;
  const std::vector<double> in = random_doubles(static_cast<std::size_t>(h) * w * 2, 77);
  for (const std::int32_t planes : {1, 2}) {
    const std::vector<double> want = summed_area_reference(in, h, w, planes);
    const Running running(kWays[1]);
    bool same = true;
    for (int round = 0; round < 200 && same; ++round) {
      std::vector<double> out(want.size(), kGarbage);
      smallest_tiles(summed_area_stack::make_job(in.data(), h, w, planes, out.data()));
      same = same_bits(out, want);
    }
    EXPECT_TRUE(same) << planes << " planes";
  }
}

TEST(SummedAreaSplit, ThreadsOnlyForWorkersWithWork) {
  struct Case {
    std::int32_t h, w, planes;
    int most_starts;  // the calling thread is worker 1
  };
  // Whether a started thread finds work left depends on timing: the first
  // start is always asked for, the others may be.
  const Case cases[] = {
      {1024, 1024, 1, 3},   // in tiles
      {70000, 16, 1, 0},    // one block of columns: the calling thread alone
      {40, 30000, 1, 0},    // lower than a band
      {600, 600, 3, 2},     // a worker for each plane; borders need none of their own
      {500, 500, 5, 3},     // a plane or two for each worker
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.planes << " x " << c.h << "-by-" << c.w);
    const summed_area_stack::Job shape = summed_area_stack::make_job(nullptr, c.h, c.w, c.planes);
    ASSERT_GE(shape.cells, frame::kInlineCells);
    const std::vector<double> in = random_doubles(static_cast<std::size_t>(shape.in_plane * c.planes), 5);
    std::vector<double> out(static_cast<std::size_t>(shape.out_cells), kGarbage);
      const Load idle(0);
    CountingStarts counting;
    summed_area_stack::run(summed_area_stack::make_job(in.data(), c.h, c.w, c.planes, out.data()));
    const int most = std::min(c.most_starts, frame::usable_cpus() - 1);
    EXPECT_LE(CountingStarts::asked(), most);
    EXPECT_GE(CountingStarts::asked(), std::min(most, 1));
    EXPECT_TRUE(same_bits(out, summed_area_reference(in, c.h, c.w, c.planes)));
  }
}

}  // namespace
