// The one exception type of the plug-ins: a fixed message for the host user.
// The gateway turns it into the host's error after its try block, so nothing
// the host throws from its own error call is ever caught by the gateway.
#pragma once

#include <exception>

namespace frame {

struct Error {
  const char* text;
};

[[noreturn]] inline void fail(const char* text) { throw Error{text}; }

// What a host operation threw to end the call its own way (out of memory on
// creation, say): carried past the gateway's catch-all and rethrown as it
// was, so the user sees the host's message rather than "Internal error".
struct HostExit {
  std::exception_ptr exit;
};

// Runs a host operation that may end the call.
template <class F>
auto through_host(F&& op) -> decltype(op()) {
  try {
    return op();
  } catch (...) {
    throw HostExit{std::current_exception()};
  }
}

}  // namespace frame
