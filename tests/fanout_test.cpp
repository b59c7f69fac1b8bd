// The four-way fan-out: who gets which indices, on which thread, how many
// threads, in which floating-point state, what happens when a thread cannot
// be started, and calls that overlap. Both plug-ins' workers are linked in,
// so the fan-out's seam reaches them.
#include <gtest/gtest.h>

#include <atomic>
#include <cfenv>
#include <cstdint>
#include <functional>
#include <set>
#include <string>
#include <thread>
#include <vector>

#if defined(__x86_64__) || defined(_M_X64) || defined(__i386__)
#include <immintrin.h>
#define FANOUT_TEST_X86 1
#endif
#include "frame/fanout.hpp"
#include "channel_products/workers.hpp"
#include "summed_area_stack/workers.hpp"
#include "tests/channel_products_reference.hpp"
#include "tests/summed_area_reference.hpp"
#include "tests/on_cpus.hpp"
#include "tests/support.hpp"

namespace {

using namespace testing_support;

// What each worker saw, one slot per worker: no slot is shared.
std::vector<std::int32_t> seen[frame::kWorkers];
std::thread::id ran_on[frame::kWorkers];

// Shares 1 to `meeting` wait until all of them have begun, so that each
// runs on a thread of its own: the fan-out starts threads while a share
// with work has not begun. The others do not wait.
struct Recording {
  std::int32_t count;
  std::int32_t meeting = 0;
  std::atomic<std::int32_t>* arrived = nullptr;
};

void record(std::int32_t k, const Recording& job) {
  ran_on[k - 1] = std::this_thread::get_id();
  if (k <= job.meeting) {
    job.arrived->fetch_add(1);
    while (job.arrived->load() < job.meeting) std::this_thread::yield();
  }
  frame::for_each_in_share(k, job.count, [&](std::int32_t i) { seen[k - 1].push_back(i); });
}

std::set<std::int32_t> refused;
std::vector<std::int32_t> asked;  // in the order asked: along the chain of threads, one at a time
bool refuse(std::int32_t id) {
  asked.push_back(id);
  return refused.count(id) > 0;
}

// Refuses the given workers' threads for as long as it lives.
struct Refusing {
  explicit Refusing(std::set<std::int32_t> ids) {
    refused = std::move(ids);
    asked.clear();
  }
  ~Refusing() { refused.clear(); }
  RefusedStarts starts{refuse};
};

// Work of kInlineCells and more goes to threads.
void run_recording(std::int32_t count, std::int64_t cells = frame::kInlineCells, std::int32_t busy = frame::kWorkers,
                   std::int32_t meeting = 0) {
  for (auto& s : seen) s.clear();
  std::atomic<std::int32_t> arrived{0};
  frame::run_shares(record, Recording{count, meeting, &arrived}, cells, busy);
}

using Shares = std::vector<std::vector<std::int32_t>>;

Shares seen_shares() { return Shares(std::begin(seen), std::end(seen)); }

// The threads that ran shares from..to, the calling one included.
std::set<std::thread::id> threads_of(std::int32_t from, std::int32_t to) {
  return std::set<std::thread::id>(std::begin(ran_on) + (from - 1), std::begin(ran_on) + to);
}

std::int32_t most_workers(std::int32_t busy) { return std::min(busy, frame::usable_cpus()); }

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

TEST(Fanout, SharesThatWaitForEachOtherEachGetAThreadAsTheCpusAllow) {
  const Load idle(0);
  // The calling thread is worker 1.
  const std::int32_t workers = most_workers(frame::kWorkers);
  CountingStarts counting;
  run_recording(9, frame::kInlineCells, frame::kWorkers, workers);
  EXPECT_EQ(seen_shares(), (Shares{{0, 4, 8}, {1, 5}, {2, 6}, {3, 7}}));
  EXPECT_EQ(ran_on[0], std::this_thread::get_id());
  EXPECT_EQ(threads_of(1, workers).size(), static_cast<std::size_t>(workers));
  EXPECT_EQ(CountingStarts::asked(), workers - 1);
}

TEST(Fanout, SmallWorkRunsTheSharesInTurnOnTheCallingThread) {
  const Load idle(0);
  for (const auto& [cells, threaded] :
       {std::pair{frame::kInlineCells - 1, false}, std::pair{frame::kInlineCells, true}}) {
    SCOPED_TRACE(cells);
    CountingStarts counting;
    run_recording(9, cells);
    EXPECT_EQ(seen_shares(), (Shares{{0, 4, 8}, {1, 5}, {2, 6}, {3, 7}}));
    if (threaded && frame::usable_cpus() > 1) {
      // Whether a started thread finds a share left depends on timing.
      EXPECT_GE(CountingStarts::asked(), 1);
      EXPECT_LE(CountingStarts::asked(), most_workers(frame::kWorkers) - 1);
      EXPECT_EQ(ran_on[0], std::this_thread::get_id());
    } else {
      EXPECT_EQ(CountingStarts::asked(), 0);
      EXPECT_EQ(threads_of(1, frame::kWorkers), std::set<std::thread::id>{std::this_thread::get_id()});
    }
  }
}

TEST(Fanout, ThreadsStartOnlyWhileAShareWithWorkHasNotBegun) {
  const Load idle(0);
  // The busy shares wait for each other, so each has a thread of its own
  // as the CPUs allow; the others get none.
  for (const std::int32_t busy : {4, 3, 2, 1, 0}) {
    SCOPED_TRACE(::testing::Message() << busy << " busy");
    const std::int32_t workers = std::max(1, most_workers(busy));
    CountingStarts counting;
    run_recording(9, frame::kInlineCells, busy, busy >= 2 ? workers : 0);
    EXPECT_EQ(seen_shares(), (Shares{{0, 4, 8}, {1, 5}, {2, 6}, {3, 7}}));
    EXPECT_EQ(CountingStarts::asked(), workers - 1);
    EXPECT_EQ(ran_on[0], std::this_thread::get_id());
    if (busy >= 2) {
      EXPECT_EQ(threads_of(1, workers).size(), static_cast<std::size_t>(workers));
    }
    std::set<std::thread::id> all = threads_of(1, frame::kWorkers);
    EXPECT_LE(all.size(), static_cast<std::size_t>(workers));
  }
}

TEST(Fanout, RefusedStartsLeaveTheirSharesToTheOtherThreads) {
  if (frame::usable_cpus() < frame::kWorkers) GTEST_SKIP() << "fewer CPUs than workers";
  const Load idle(0);
  // The calling thread is never asked: numbers 2 to 4 are, once each, in
  // turn, and a refused one is passed over for the next.
  const std::set<std::int32_t> refusals[] = {{}, {1}, {2}, {3}, {4}, {2, 4}, {3, 4}, {2, 3, 4}};
  for (const auto& ids : refusals) {
    SCOPED_TRACE(::testing::PrintToString(ids));
    Refusing refusing(ids);
    const std::int32_t threads = frame::kWorkers - static_cast<std::int32_t>(ids.size() - ids.count(1));
    run_recording(9, frame::kInlineCells, frame::kWorkers, threads);
    EXPECT_EQ(seen_shares(), (Shares{{0, 4, 8}, {1, 5}, {2, 6}, {3, 7}}));
    EXPECT_EQ(asked, (std::vector<std::int32_t>{2, 3, 4}));
    EXPECT_EQ(threads_of(1, threads).size(), static_cast<std::size_t>(threads));
    EXPECT_LE(threads_of(1, frame::kWorkers).size(), static_cast<std::size_t>(threads));
    EXPECT_EQ(ran_on[0], std::this_thread::get_id());
  }
  Refusing all({2, 3, 4});
  run_recording(9);
  EXPECT_EQ(seen_shares(), (Shares{{0, 4, 8}, {1, 5}, {2, 6}, {3, 7}}));
  EXPECT_EQ(threads_of(1, frame::kWorkers), std::set<std::thread::id>{std::this_thread::get_id()});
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
  const std::set<std::int32_t> refusals[] = {{}, {2}, {3}, {4}, {2, 3}, {2, 4}, {3, 4}, {2, 3, 4}};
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

TEST(Fanout, NoMoreWorkersThanTheCpusTheCallerMayRunOn) {
  const std::int32_t all = frame::usable_cpus();
  EXPECT_GE(all, 1);
  EXPECT_LE(static_cast<unsigned>(all), std::max(1u, std::thread::hardware_concurrency()));
  for (const int cpus : {1, 2, 3}) {
    if (cpus > all) break;
    SCOPED_TRACE(::testing::Message() << cpus << " CPUs");
    const OnCpus on(cpus);
    if (!on.ok()) GTEST_SKIP() << "the system keeps its CPUs";
    ASSERT_EQ(frame::usable_cpus(), cpus);
    const Load idle(0);
      for (const auto path : {frame::fanout_seam::Path::by_size, frame::fanout_seam::Path::threads}) {
      const ForcedPath forced(path);
      CountingStarts counting;
      run_recording(9, frame::kInlineCells, frame::kWorkers, cpus);
      EXPECT_EQ(seen_shares(), (Shares{{0, 4, 8}, {1, 5}, {2, 6}, {3, 7}}));
      EXPECT_EQ(CountingStarts::asked(), cpus - 1);
      EXPECT_EQ(threads_of(1, frame::kWorkers).size(), static_cast<std::size_t>(cpus));
    }
  }
}

TEST(Fanout, ThreadsOnlyAsTheLoadLeavesRoomUnlessForced) {
  // The load counts the calling thread's own as one of its threads.
  const std::int32_t cpus = frame::usable_cpus();
  struct Case {
    double load;
    frame::fanout_seam::Path path;
    std::int32_t workers;
  };
  const Case cases[] = {
      {0, frame::fanout_seam::Path::by_size, most_workers(4)},
      {cpus - 1.5, frame::fanout_seam::Path::by_size, std::min(2, cpus)},
      {cpus + 0.5, frame::fanout_seam::Path::by_size, 1},
      {1000, frame::fanout_seam::Path::by_size, 1},
      {1000, frame::fanout_seam::Path::threads, most_workers(4)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << "load " << c.load << (c.path == frame::fanout_seam::Path::threads ? ", forced" : ""));
    const ForcedPath forced(c.path);
    const Load load(c.load);
    CountingStarts counting;
    run_recording(9, frame::kInlineCells, frame::kWorkers, c.workers);
    EXPECT_EQ(seen_shares(), (Shares{{0, 4, 8}, {1, 5}, {2, 6}, {3, 7}}));
    EXPECT_EQ(CountingStarts::asked(), c.workers - 1);
    EXPECT_EQ(threads_of(1, frame::kWorkers).size(), static_cast<std::size_t>(c.workers));
  }
}

// What a share's arithmetic gives in the state it runs in: a sum and a
// difference that round, a product that falls among the subnormals (FTZ
// flushes it) and a subnormal operand (DAZ reads it as zero).
struct Outcome {
  double sum, difference, product, subnormal;
  bool operator==(const Outcome& o) const {
    return double_bits(sum) == double_bits(o.sum) && double_bits(difference) == double_bits(o.difference) &&
           double_bits(product) == double_bits(o.product) && double_bits(subnormal) == double_bits(o.subnormal);
  }
};
void PrintTo(const Outcome& o, std::ostream* os) {
  *os << std::hexfloat << o.sum << " " << o.difference << " " << o.product << " " << o.subnormal;
}

Outcome arithmetic_here() {
  volatile double one = 1.0, tiny = 0x1p-60, least_normal = 0x1p-1022, half = 0.5, subnormal = 0x1p-1060;
  return {one + tiny, one - tiny, least_normal * half, subnormal * one};
}

Outcome outcomes[frame::kWorkers];

struct Meeting {
  std::int32_t meeting;
  std::atomic<std::int32_t>* arrived;
};

void compute_in_state(std::int32_t k, const Meeting& m) {
  if (k <= m.meeting) {
    m.arrived->fetch_add(1);
    while (m.arrived->load() < m.meeting) std::this_thread::yield();
  }
  ran_on[k - 1] = std::this_thread::get_id();
  outcomes[k - 1] = arithmetic_here();
}

TEST(Fanout, EveryShareComputesInTheCallersFloatingPointState) {
  const Load idle(0);
  struct State {
    const char* name;
    void (*set)();
  };
  const State states[] = {
      {"rounding upward", [] { std::fesetround(FE_UPWARD); }},
      {"rounding toward zero", [] { std::fesetround(FE_TOWARDZERO); }},
#if defined(FANOUT_TEST_X86)
      {"FTZ and DAZ", [] { _mm_setcsr(_mm_getcsr() | 0x8040u); }},
#endif
  };
  const Outcome by_default = arithmetic_here();
  const std::int32_t workers = most_workers(frame::kWorkers);
  for (const State& state : states) {
    SCOPED_TRACE(state.name);
    std::fenv_t before;
    std::fegetenv(&before);
#if defined(FANOUT_TEST_X86)
    const unsigned csr_before = _mm_getcsr();
#endif
    state.set();
    const Outcome want = arithmetic_here();
    std::atomic<std::int32_t> arrived{0};
    frame::run_shares(compute_in_state, Meeting{workers, &arrived}, frame::kInlineCells);
    std::fesetenv(&before);
#if defined(FANOUT_TEST_X86)
    _mm_setcsr(csr_before);
#endif
    EXPECT_FALSE(want == by_default);
    EXPECT_EQ(threads_of(1, workers).size(), static_cast<std::size_t>(workers));
    for (std::int32_t k = 1; k <= frame::kWorkers; ++k) EXPECT_EQ(outcomes[k - 1], want) << "share " << k;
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
