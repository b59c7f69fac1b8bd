// What the stand-in host's libraries share about the call in progress.
#pragma once

#include <string>
#include <vector>

#include "host/standin.hpp"

namespace standin::detail {

struct CallRecord {
  std::string printed;
  std::vector<mxArray_tag*> created;
};

// Marks the calling thread as the one inside mexFunction until end_call.
STANDIN_API void begin_call();
STANDIN_API CallRecord end_call();
// Aborts the process when a host operation comes from another thread.
STANDIN_API void check_thread(const char* operation);
STANDIN_API void append_printed(const std::string& text);

}  // namespace standin::detail
