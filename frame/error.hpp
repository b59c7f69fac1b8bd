// The one exception type of the plug-ins: a fixed message for the host user.
// The gateway turns it into the host's error after its try block, so nothing
// the host throws from its own error call is ever caught by the gateway.
#pragma once

namespace frame {

struct Error {
  const char* text;
};

[[noreturn]] inline void fail(const char* text) { throw Error{text}; }

}  // namespace frame
