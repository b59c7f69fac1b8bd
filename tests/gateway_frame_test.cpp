// The gateway frame on its own: which message reaches the host's error call,
// when the output is created, and which element type the class gateway
// gives its checks and its fill.
#include <gtest/gtest.h>

#include <cstdio>
#include <new>
#include <stdexcept>
#include <string>
#include <vector>

#include "frame/gateway.hpp"
#include "standin/state.hpp"
#include "standin/standin.hpp"
#include "tests/messages.hpp"
#include "tests/support.hpp"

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
  const mxArray* prhs[2] = {nullptr, nullptr};  // the stand-in host's arrays need no preparing
  standin::detail::begin_call();
  try {
    frame::run_gateway<Work>(kSig, nlhs, plhs, nrhs, prhs, check, [&](void* data, const Work& w) {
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

// The typed gateway on one input array: what its checks and its fill saw.
struct ClassOutcome {
  std::string message;
  bool created = false;
  int checked_class = 0;  // the class of the checks' T; 0 when they did not run
  int filled_class = 0;   // the class of the fill's T
  bool saw_input = false;  // the fill's input pointer is the input's elements
  bool saw_output = false;  // its output pointer the created output's
  int output_class = 0;
};

// `planned_class` is the class the checks plan; 0 plans the input's.
ClassOutcome run_typed(mxArray_tag* input, int planned_class = 0) {
  ClassOutcome o;
  mxArray* plhs[1] = {nullptr};
  const mxArray* prhs[1] = {input};
  standin::detail::begin_call();
  try {
    frame::run_class_gateway<Work>(
        kSig, frame::matrix_classes{}, 1, plhs, 1, prhs,
        [&](auto tag, frame::OutputPlan& plan, Work&) {
          using T = typename decltype(tag)::type;
          o.checked_class = frame::element_class<T>::id;
          plan = frame::matrix_plan(2, 1, planned_class != 0 ? planned_class : frame::element_class<T>::id);
          return std::int64_t{4};  // the fill reads all of the 2-by-2 input
        },
        [&](const auto* in, auto* out, const Work&) {
          using T = std::remove_pointer_t<decltype(out)>;
          static_assert(std::is_same_v<decltype(in), const T*>);
          o.filled_class = frame::element_class<T>::id;
          o.saw_input = static_cast<const void*>(in) == standin::real_data(input);
          o.saw_output = static_cast<void*>(out) == standin::real_data(plhs[0]);
        });
  } catch (const standin::HostError& e) {
    o.message = e.message;
  }
  o.created = plhs[0] != nullptr;
  if (o.created) o.output_class = standin::class_of(plhs[0]);
  for (mxArray_tag* a : standin::detail::end_call().created) standin::destroy_array(a);
  return o;
}

TEST(ClassGateway, TheInputsClassTypesTheChecksTheFillAndTheOutput) {
  testing_support::for_each_matrix_class([](auto tag) {
    using T = typename decltype(tag)::type;
    standin::Array input = standin::make_array(standin::class_for<T>::id, {2, 2});
    const ClassOutcome o = run_typed(input.get());
    SCOPED_TRACE(standin::class_for<T>::id);
    EXPECT_EQ(o.message, "");
    EXPECT_EQ(o.checked_class, standin::class_for<T>::id);
    EXPECT_EQ(o.filled_class, standin::class_for<T>::id);
    EXPECT_EQ(o.output_class, standin::class_for<T>::id);
    EXPECT_TRUE(o.saw_input);
    EXPECT_TRUE(o.saw_output);
  });
}

TEST(ClassGateway, AClassOffTheListIsRefusedBeforeTheChecks) {
  for (const int cls : {standin::kInt8, standin::kUint8, standin::kChar, standin::kLogical, standin::kCell}) {
    standin::Array input = standin::make_array(cls, {2, 2});
    const ClassOutcome o = run_typed(input.get());
    EXPECT_EQ(o.message, kClass) << cls;
    EXPECT_EQ(o.checked_class, 0) << cls;
    EXPECT_FALSE(o.created) << cls;
  }
}

TEST(ClassGateway, APlanOfAnotherClassThanTheFillsIsRefused) {
  // The fill writes the input's class; an output of another would be
  // written past or short of its end.
  standin::Array input = standin::make_array(standin::kInt16, {2, 2});
  const ClassOutcome o = run_typed(input.get(), standin::kDouble);
  EXPECT_EQ(o.message, kInternal);
  EXPECT_FALSE(o.created);
  EXPECT_EQ(o.filled_class, 0);
}

TEST(GatewayFrame, ARefusedAllocationNamesItsBytes) {
  char expected[96];
  std::snprintf(expected, sizeof expected, kOutOfMemory, 1600000000ULL);
  auto refused = [](frame::OutputPlan&, Work&) { frame::fail_allocation(1600000000); };
  const Outcome in_checks = run(1, 1, refused, nothing);
  EXPECT_EQ(in_checks.message, expected);
  EXPECT_FALSE(in_checks.created);
  const Outcome in_fill = run(1, 1, plan_matrix, [](void*, const Work&) { frame::fail_allocation(1600000000); });
  EXPECT_EQ(in_fill.message, expected);
  EXPECT_TRUE(in_fill.created);
  // Every other failure keeps its text as it is.
  EXPECT_EQ(run(1, 1, [](frame::OutputPlan&, Work&) { frame::fail("50%d"); }, nothing).message, "50%d");
}

TEST(GatewayFrame, ArrayPlansKeepEveryDimensionUpToTheLimit) {
  const std::vector<std::int32_t> most(frame::kMaxDims, 1);
  const frame::OutputPlan p = frame::double_array_plan(most);
  EXPECT_EQ(p.ndims, frame::kMaxDims);
  EXPECT_FALSE(p.matrix);
  EXPECT_EQ(p.cls, frame::kDouble);
  std::vector<std::int32_t> more = most;
  more.push_back(2);
  EXPECT_EQ(frame::guarded([&] { frame::double_array_plan(more); }).text, std::string(kTooLarge));
}

// What both threaded plug-ins' checks take: a negative size, which no host
// gives, is refused before any size is worked out from it.
TEST(GatewayFrame, StackDimensionsRefuseNegativeSizes) {
  const struct {
    std::vector<std::int32_t> dims;
    const char* message;  // null: taken as they are
  } cases[] = {{{-1, 3}, kInternal},        {{3, -1}, kInternal},  {{2, 2, -5}, kInternal},
               {{2, 2, 1, INT32_MIN}, kInternal}, {{-1}, kDimensions}, {{7}, kDimensions},
               {{0, 0, 0}, nullptr},        {{2, 3, 4, 5}, nullptr}};
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.dims));
    std::vector<std::int32_t> taken;
    const frame::Error e = frame::guarded([&] { taken = frame::stack_dims(c.dims); });
    EXPECT_EQ(std::string(e.text ? e.text : "taken"), std::string(c.message ? c.message : "taken"));
    if (!c.message) {
      EXPECT_EQ(taken, c.dims);
    }
  }
}

TEST(GatewayFrame, ElementCountSaturatesInsteadOfOverflowing) {
  EXPECT_EQ(frame::element_count({}), 1);
  EXPECT_EQ(frame::element_count({3, 0, 5}), 0);
  EXPECT_EQ(frame::element_count({INT32_MAX, INT32_MAX, INT32_MAX, 0}), 0);
  EXPECT_EQ(frame::element_count({INT32_MAX, INT32_MAX, INT32_MAX}), INT64_MAX);
  EXPECT_EQ(frame::element_count({46341, 46341}), std::int64_t{46341} * 46341);
}

}  // namespace
