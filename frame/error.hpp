// The one exception type of the plug-ins: a fixed message for the host user.
// Gateways catch it inside a guarded phase and raise the host's error only
// after that phase has ended, so no try block ever encloses a host exit.
#pragma once

#include <cstdint>

namespace frame {

// Octave's own words for a refused allocation, which its MEX interface
// gives too; the one message that carries a number, the bytes asked for.
inline constexpr const char* kOutOfMemory = "failed to allocate %llu bytes of memory";

struct Error {
  const char* text;
  std::uint64_t bytes = 0;  // of a refused allocation (text kOutOfMemory); 0 for every other failure
};

[[noreturn]] inline void fail(const char* text) { throw Error{text}; }

[[noreturn]] inline void fail_allocation(std::uint64_t bytes) { throw Error{kOutOfMemory, bytes}; }

}  // namespace frame
