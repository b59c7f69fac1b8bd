// The one exception type of the plug-ins: a fixed message for the host user.
// Gateways catch it inside a guarded phase and raise the host's error only
// after that phase has ended, so no try block ever encloses a host exit.
#pragma once

namespace frame {

struct Error {
  const char* text;
};

[[noreturn]] inline void fail(const char* text) { throw Error{text}; }

}  // namespace frame
