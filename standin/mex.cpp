// libmex of the stand-in host: the error and print calls.
#include <cstdarg>
#include <cstdio>
#include <vector>

#include "standin/state.hpp"

extern "C" {

// Leaves by the host's own exception, as real hosts do, or by a jump.
STANDIN_API void mexErrMsgTxt(const char* message) {
  standin::detail::check_thread("mexErrMsgTxt");
  standin::detail::leave_call(message);
}

STANDIN_API int mexPrintf(const char* format, ...) {
  standin::detail::check_thread("mexPrintf");
  va_list args;
  va_start(args, format);
  va_list again;
  va_copy(again, args);
  const int n = std::vsnprintf(nullptr, 0, format, args);
  va_end(args);
  if (n > 0) {
    std::vector<char> text(static_cast<std::size_t>(n) + 1);
    std::vsnprintf(text.data(), text.size(), format, again);
    standin::detail::append_printed(std::string(text.data(), static_cast<std::size_t>(n)));
  }
  va_end(again);
  return n;
}

}  // extern "C"
