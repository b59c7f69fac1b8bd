// The one exception type of the plug-ins: a fixed message for the host user.
// Gateways catch it inside a guarded phase and raise the host's error only
// after that phase has ended, so no try block ever encloses a host exit.
#pragma once

#include <cstdint>

#include "frame/messages.hpp"

namespace frame {

struct Error {
  const char* text;
  std::uint64_t bytes = 0;  // of a refused allocation (text kOutOfMemory); 0 for every other failure
};

[[noreturn]] inline void fail(const char* text) { throw Error{text}; }

[[noreturn]] inline void fail_allocation(std::uint64_t bytes) { throw Error{kOutOfMemory, bytes}; }

}  // namespace frame
