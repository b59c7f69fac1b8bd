// The gateway frame on its own: which message reaches the host's error call.
#include <gtest/gtest.h>

#include <new>
#include <stdexcept>

#include "frame/gateway.hpp"
#include "host/standin.hpp"
#include "tests/messages.hpp"

namespace {

using namespace messages;

constexpr frame::Signature kSig{1, "inputs", 1};

// The message the host's error call received, or "" when there was none.
template <class Body>
std::string message_of(int nlhs, int nrhs, Body body) {
  try {
    frame::run_gateway(kSig, nlhs, nrhs, body);
  } catch (const standin::HostError& e) {
    return e.message;
  }
  return "";
}

TEST(GatewayFrame, RaisesOneMessageAfterLeavingTheTryBlock) {
  int ran = 0;
  EXPECT_EQ(message_of(1, 1, [&] { ++ran; }), "");
  EXPECT_EQ(message_of(1, 1, [] { frame::fail("own message"); }), "own message");
  EXPECT_EQ(message_of(1, 1, [] { throw std::bad_alloc(); }), kInternal);
  EXPECT_EQ(message_of(1, 1, [] { throw 42; }), kInternal);
  EXPECT_EQ(ran, 1);
}

TEST(GatewayFrame, CountTestsComeBeforeTheBody) {
  int ran = 0;
  EXPECT_EQ(message_of(1, 0, [&] { ++ran; }), "inputs");
  EXPECT_EQ(message_of(2, 2, [&] { ++ran; }), "inputs");
  EXPECT_EQ(message_of(2, 1, [&] { ++ran; }), kTooMany);
  EXPECT_EQ(message_of(0, 1, [&] { ++ran; }), "");
  EXPECT_EQ(ran, 1);
}

TEST(GatewayFrame, HostOperationsEndTheCallTheHostsWay) {
  int after = 0;
  EXPECT_EQ(message_of(1, 1, [&] {
              frame::through_host([] {
                frame::host::error(kHostOutOfMemory);
                return 0;
              });
              ++after;
            }),
            kHostOutOfMemory);
  EXPECT_EQ(after, 0);
  EXPECT_EQ(frame::through_host([] { return 7; }), 7);
}

TEST(GatewayFrame, HostErrorInsideTheBodyWouldBeSwallowed) {
  // Why gateways never call the host's error inside the frame: its exception
  // meets the catch-all, and the user sees the internal error instead.
  EXPECT_EQ(message_of(1, 1, [] { frame::host::error("lost"); }), kInternal);
}

TEST(GatewayFrame, ElementCountSaturatesInsteadOfOverflowing) {
  EXPECT_EQ(frame::element_count({}), 1);
  EXPECT_EQ(frame::element_count({3, 0, 5}), 0);
  EXPECT_EQ(frame::element_count({INT32_MAX, INT32_MAX, INT32_MAX, 0}), 0);
  EXPECT_EQ(frame::element_count({INT32_MAX, INT32_MAX, INT32_MAX}), INT64_MAX);
  EXPECT_EQ(frame::element_count({46341, 46341}), std::int64_t{46341} * 46341);
}

}  // namespace
