// The gateway frame on its own: which message reaches the host's error call,
// and when the output is created.
#include <gtest/gtest.h>

#include <new>
#include <stdexcept>
#include <string>

#include "frame/gateway.hpp"
#include "standin/state.hpp"
#include "standin/standin.hpp"
#include "tests/messages.hpp"

namespace {

using namespace messages;

constexpr frame::Signature kSig{1, "inputs", 1};

struct Work {
  int checked = 0;
  int planned_rows = 2;
};

struct Outcome {
  std::string message;  // "" when the host's error call was not made
  bool created = false;  // plhs[0] was set
  bool filled = false;
};

// Runs the frame with the given phases, as the host would call a gateway.
template <class Check, class Fill>
Outcome run(int nlhs, int nrhs, Check check, Fill fill) {
  Outcome o;
  mxArray* plhs[1] = {nullptr};
  standin::detail::begin_call();
  try {
    frame::run_gateway<Work>(kSig, nlhs, plhs, nrhs, check, [&](void* data, const Work& w) {
      o.filled = true;
      fill(data, w);
    });
  } catch (const standin::HostError& e) {
    o.message = e.message;
  }
  o.created = plhs[0] != nullptr;
  for (mxArray_tag* a : standin::detail::end_call().created) standin::destroy_array(a);
  return o;
}

auto plan_matrix = [](frame::OutputPlan& plan, Work& w) {
  ++w.checked;
  plan = frame::matrix_plan(w.planned_rows, 3, frame::kDouble);
};
auto nothing = [](void*, const Work&) {};

TEST(GatewayFrame, CountTestsComeBeforeTheChecks) {
  EXPECT_EQ(run(1, 0, plan_matrix, nothing).message, "inputs");
  EXPECT_EQ(run(2, 2, plan_matrix, nothing).message, "inputs");
  EXPECT_EQ(run(2, 1, plan_matrix, nothing).message, kTooMany);
  const Outcome none = run(0, 1, plan_matrix, nothing);
  EXPECT_EQ(none.message, "");
  EXPECT_TRUE(none.created && none.filled);
}

TEST(GatewayFrame, ARefusalInTheChecksCreatesNothing) {
  const auto own = [](frame::OutputPlan&, Work&) { frame::fail("own message"); };
  const auto bad_alloc = [](frame::OutputPlan&, Work&) { throw std::bad_alloc(); };
  const auto other = [](frame::OutputPlan&, Work&) { throw 42; };
  for (const auto& [o, message] : {std::pair{run(1, 1, own, nothing), "own message"},
                                   std::pair{run(1, 1, bad_alloc, nothing), kInternal},
                                   std::pair{run(1, 1, other, nothing), kInternal}}) {
    EXPECT_EQ(o.message, message);
    EXPECT_FALSE(o.created);
    EXPECT_FALSE(o.filled);
  }
}

TEST(GatewayFrame, AFailedFillLeavesTheOutputWithTheHost) {
  const Outcome o = run(1, 1, plan_matrix, [](void* data, const Work& w) {
    EXPECT_NE(data, nullptr);
    EXPECT_EQ(w.checked, 1);  // the fill sees what the checks decided
    frame::fail("fill failed");
  });
  EXPECT_EQ(o.message, "fill failed");
  EXPECT_TRUE(o.created);
}

TEST(GatewayFrame, ARefusedCreationEndsTheCallWithTheHostsMessage) {
  standin::set_memory_limit(1024);
  const Outcome o = run(1, 1, [](frame::OutputPlan& plan, Work&) {
    plan = frame::matrix_plan(1000, 1000, frame::kDouble);
  }, nothing);
  standin::set_memory_limit(0);
  EXPECT_EQ(o.message, kHostOutOfMemory);
  EXPECT_FALSE(o.created);
  EXPECT_FALSE(o.filled);
}

TEST(GatewayFrame, HostErrorInsideAPhaseWouldBeSwallowed) {
  // Why gateways never call the host's error inside a phase: its exception
  // meets the catch-all and the user sees kInternal.
  EXPECT_EQ(run(1, 1, [](frame::OutputPlan&, Work&) { frame::host::error("lost"); }, nothing).message,
            kInternal);
}

TEST(GatewayFrame, ArrayPlansKeepEveryDimensionUpToTheLimit) {
  const std::vector<std::int32_t> most(frame::kMaxDims, 1);
  const frame::OutputPlan p = frame::double_array_plan(most);
  EXPECT_EQ(p.ndims, frame::kMaxDims);
  EXPECT_FALSE(p.matrix);
  EXPECT_EQ(p.cls, frame::kDouble);
  std::vector<std::int32_t> more = most;
  more.push_back(2);
  EXPECT_EQ(frame::guarded([&] { frame::double_array_plan(more); }), std::string(kTooLarge));
}

TEST(GatewayFrame, ElementCountSaturatesInsteadOfOverflowing) {
  EXPECT_EQ(frame::element_count({}), 1);
  EXPECT_EQ(frame::element_count({3, 0, 5}), 0);
  EXPECT_EQ(frame::element_count({INT32_MAX, INT32_MAX, INT32_MAX, 0}), 0);
  EXPECT_EQ(frame::element_count({INT32_MAX, INT32_MAX, INT32_MAX}), INT64_MAX);
  EXPECT_EQ(frame::element_count({46341, 46341}), std::int64_t{46341} * 46341);
}

}  // namespace
