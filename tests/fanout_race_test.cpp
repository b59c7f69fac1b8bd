// The fan-out's hand-over, as the threaded plug-ins rely on it: the job
// handed to run_shares is what every worker reads, and all their writes are
// complete and visible when it returns. Built with
// ThreadSanitizer, a missing order between the two shows up as a race.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "frame/fanout.hpp"
#include "tests/support.hpp"

namespace {

// One call's job, as a plug-in hands it to its workers: written before
// run_shares, only read while they run, no locks.
struct Job {
  const std::int32_t* in;
  std::int32_t* out;
  std::int32_t* owner;
  std::int32_t count;
};

void square_share(std::int32_t k, const Job& job) {
  frame::for_each_in_share(k, job.count, [&](std::int32_t i) {
    job.out[i] += job.in[i] * job.in[i];  // a second visit would double it
    job.owner[i] = k;
  });
}

struct Refusal {
  const char* name;
  bool (*refuse)(std::int32_t id);
};

const Refusal kRefusals[] = {
    {"none", nullptr},
    {"the first start", [](std::int32_t id) { return id == 2; }},
    {"the first and third starts", [](std::int32_t id) { return id % 2 == 0; }},
    {"all", [](std::int32_t) { return true; }},
};

TEST(FanoutHandOver, EveryIndexOnceByItsOwnWorkerWhateverStartsFail) {
  for (const Refusal& r : kRefusals) {
    testing_support::RefusedStarts refused(r.refuse);
    for (std::int32_t n : {0, 1, 3, 4, 5, 9, 1000}) {
      SCOPED_TRACE(std::string(r.name) + " refused, count " + std::to_string(n));
      for (int round = 0; round < 20; ++round) {
        std::vector<std::int32_t> in(static_cast<std::size_t>(n)), out(in.size(), 0), who(in.size(), 0);
        for (std::int32_t i = 0; i < n; ++i) in[static_cast<std::size_t>(i)] = i - round;
        frame::run_shares(square_share, Job{in.data(), out.data(), who.data(), n}, frame::kInlineCells);
        for (std::int32_t i = 0; i < n; ++i) {
          const auto at = static_cast<std::size_t>(i);
          ASSERT_EQ(out[at], in[at] * in[at]) << "index " << i;
          ASSERT_EQ(who[at], i % frame::kWorkers + 1) << "index " << i;
        }
      }
    }
  }
}

}  // namespace
