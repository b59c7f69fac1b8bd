// What the stand-in host's libraries share about the call in progress.
#pragma once

#include <optional>
#include <string>
#include <vector>

#if !defined(_WIN32)
#include <setjmp.h>
#endif

#include "standin/standin.hpp"

namespace standin::detail {

struct CallRecord {
  std::string printed;
  std::vector<mxArray_tag*> created;
  std::optional<std::string> error;  // the message of an exit by jump
};

// Marks the calling thread as the one inside mexFunction until end_call.
STANDIN_API void begin_call();
STANDIN_API CallRecord end_call();
// Aborts the process when a host operation comes from another thread.
STANDIN_API void check_thread(const char* operation);
STANDIN_API void append_printed(const std::string& text);

#if !defined(_WIN32)
// Where the host's exits land while set: they record their message and jump
// there instead of throwing. The loader sets it around a kJump call.
STANDIN_API void set_exit_target(sigjmp_buf* target);
#endif

// Ends the call in progress with `message`, by a jump when a target is set,
// else by throwing HostError. The caller must hold nothing with a
// destructor: a jump runs none.
[[noreturn]] STANDIN_API void leave_call(const char* message);

}  // namespace standin::detail
