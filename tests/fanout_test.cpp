// The four-way fan-out: who gets which indices, on which thread, what
// happens when a thread cannot be started, and calls that overlap. Both
// plug-ins' workers are linked in, so the fan-out's seam reaches them.
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "frame/fanout.hpp"
#include "channel_products/workers.hpp"
#include "summed_area_stack/workers.hpp"
#include "tests/channel_products_reference.hpp"
#include "tests/summed_area_reference.hpp"
#include "tests/support.hpp"

namespace {

using namespace testing_support;

// What each worker saw, one slot per worker: no slot is shared.
std::vector<std::int32_t> seen[frame::kWorkers];
std::thread::id ran_on[frame::kWorkers];

struct Recording {
  std::int32_t bound;
};

void record(std::int32_t k, const Recording& job) {
  ran_on[k - 1] = std::this_thread::get_id();
  frame::for_each_in_share(k, job.bound, [&](std::int32_t i) { seen[k - 1].push_back(i); });
}

std::set<std::int32_t> refused;
bool refuse(std::int32_t id) { return refused.count(id) > 0; }

// Refuses the given workers' threads for as long as it lives.
struct Refusing {
  explicit Refusing(std::set<std::int32_t> ids) { refused = std::move(ids); }
  ~Refusing() { refused.clear(); }
  RefusedStarts starts{refuse};
};

// Work of kInlineCells and more goes to threads.
void run_recording(std::int32_t bound, std::int64_t cells = frame::kInlineCells) {
  for (auto& s : seen) s.clear();
  frame::run_shares(record, Recording{bound}, cells);
}

using Shares = std::vector<std::vector<std::int32_t>>;

Shares seen_shares() { return Shares(std::begin(seen), std::end(seen)); }

TEST(Fanout, DealsIndicesOutInTurn) {
  const std::pair<std::int32_t, Shares> cases[] = {
      {0, {{}, {}, {}, {}}},
      {1, {{0}, {}, {}, {}}},
      {4, {{0}, {1}, {2}, {3}}},
      {6, {{0, 4}, {1, 5}, {2}, {3}}},
      {9, {{0, 4, 8}, {1, 5}, {2, 6}, {3, 7}}},
  };
  for (const auto& [n, shares] : cases) {
    SCOPED_TRACE(n);
    run_recording(n);
    EXPECT_EQ(seen_shares(), shares);
  }
}

TEST(Fanout, EveryWorkerRunsOnAThreadOfItsOwn) {
  run_recording(0);  // workers start even with nothing to do
  std::set<std::thread::id> threads(std::begin(ran_on), std::end(ran_on));
  threads.insert(std::this_thread::get_id());
  EXPECT_EQ(threads.size(), 5u);
}

TEST(Fanout, SmallWorkRunsTheSharesInTurnOnTheCallingThread) {
  for (const auto& [cells, threaded] :
       {std::pair{frame::kInlineCells - 1, false}, std::pair{frame::kInlineCells, true}}) {
    SCOPED_TRACE(cells);
    CountingStarts counting;
    run_recording(9, cells);
    EXPECT_EQ(seen_shares(), (Shares{{0, 4, 8}, {1, 5}, {2, 6}, {3, 7}}));
    EXPECT_EQ(CountingStarts::asked(), threaded ? frame::kWorkers : 0);
    for (std::int32_t k = 1; k <= frame::kWorkers; ++k)
      EXPECT_EQ(ran_on[k - 1] == std::this_thread::get_id(), !threaded) << "worker " << k;
  }
}

TEST(Fanout, OnlySharesWithWorkGetThreadsAndTheCallerMayTakeTheFirst) {
  struct Case {
    std::int32_t busy;
    bool caller_works;
    std::set<std::int32_t> on_caller;
  };
  const Case cases[] = {
      {4, true, {1}}, {3, false, {4}}, {2, true, {1, 3, 4}}, {1, false, {1, 2, 3, 4}}, {1, true, {1, 2, 3, 4}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.busy << " busy, caller works: " << c.caller_works);
    for (auto& s : seen) s.clear();
    CountingStarts counting;
    frame::run_shares(record, Recording{9}, frame::kInlineCells, c.busy, c.caller_works);
    EXPECT_EQ(seen_shares(), (Shares{{0, 4, 8}, {1, 5}, {2, 6}, {3, 7}}));
    EXPECT_EQ(CountingStarts::asked(), frame::kWorkers - static_cast<int>(c.on_caller.size()));
    std::set<std::thread::id> threads;
    for (std::int32_t k = 1; k <= frame::kWorkers; ++k) {
      EXPECT_EQ(ran_on[k - 1] == std::this_thread::get_id(), c.on_caller.count(k) > 0) << "worker " << k;
      threads.insert(ran_on[k - 1]);
    }
    EXPECT_EQ(threads.size(), frame::kWorkers - c.on_caller.size() + 1);
  }
}

TEST(Fanout, ARefusedThreadsShareIsDoneByTheCaller) {
  const std::set<std::int32_t> refusals[] = {{1}, {2, 4}, {1, 2, 3, 4}};
  for (const auto& ids : refusals) {
    SCOPED_TRACE(::testing::PrintToString(ids));
    Refusing refusing(ids);
    run_recording(9);
    EXPECT_EQ(seen_shares(), (Shares{{0, 4, 8}, {1, 5}, {2, 6}, {3, 7}}));
    for (std::int32_t k = 1; k <= frame::kWorkers; ++k)
      EXPECT_EQ(ran_on[k - 1] == std::this_thread::get_id(), ids.count(k) > 0) << "worker " << k;
  }
}

TEST(Fanout, EveryOutputIsCompleteWhateverThreadsFailToStart) {
  // Outputs full of garbage at first: the workers write every element,
  // borders included. Two channel-product stacks, so that the pixel ranges
  // cut columns and the stack boundary.
  const std::vector<double> planes = random_doubles(19 * 14 * 5, 8);
  const std::vector<double> stacks = random_doubles(37 * 29 * 3 * 2, 31);
  const struct {
    const char* plugin;
    std::vector<double> expected;
    std::function<void(double* out)> run;
  } outputs[] = {
      {"summed_area_stack", summed_area_reference(planes, 19, 14, 5),
       [&](double* out) { summed_area_stack::run(summed_area_stack::make_job(planes.data(), 19, 14, 5, out)); }},
      {"channel_products", channel_products_reference(stacks, 37, 29, 3, 2),
       [&](double* out) { channel_products::run(channel_products::make_job(stacks.data(), 37, 29, 3, 2, out)); }},
  };
  const std::set<std::int32_t> refusals[] = {{}, {1}, {2}, {1, 3}, {1, 4}, {1, 2, 4}, {1, 2, 3, 4}};
  const ForcedPath threads(frame::fanout_seam::Path::threads);  // the outputs are small
  for (const auto& o : outputs)
    for (const auto& ids : refusals) {
      SCOPED_TRACE(std::string(o.plugin) + ", refused " + ::testing::PrintToString(ids));
      Refusing refusing(ids);
      std::vector<double> out(o.expected.size(), -123.0);
      o.run(out.data());
      EXPECT_TRUE(same_bits(out, o.expected));
    }
}

TEST(Fanout, CallsFromTwoThreadsAtOnceShareNothing) {
  // Each call's job lives in the call, so overlapping calls, each with its
  // own four workers, must not see each other's data.
  const std::int32_t h = 23, w = 17, c = 3;
  struct Caller {
    std::vector<double> in, planes, products;
  };
  Caller callers[2];
  for (std::uint32_t t = 0; t < 2; ++t) {
    callers[t].in = random_doubles(static_cast<std::size_t>(h) * w * c, 40 + t);
    callers[t].planes = summed_area_reference(callers[t].in, h, w, c);
    callers[t].products = channel_products_reference(callers[t].in, h, w, c);
  }
  const ForcedPath threads(frame::fanout_seam::Path::threads);
  bool same[2] = {true, true};
  auto run = [&](int t) {
    const Caller& me = callers[t];
    for (int round = 0; round < 50; ++round) {
      std::vector<double> planes(me.planes.size(), -1.0), products(me.products.size(), -1.0);
      summed_area_stack::run(summed_area_stack::make_job(me.in.data(), h, w, c, planes.data()));
      channel_products::run(channel_products::make_job(me.in.data(), h, w, c, 1, products.data()));
      same[t] = same[t] && same_bits(planes, me.planes) && same_bits(products, me.products);
    }
  };
  std::thread first(run, 0), second(run, 1);
  first.join();
  second.join();
  EXPECT_TRUE(same[0]);
  EXPECT_TRUE(same[1]);
}

}  // namespace
