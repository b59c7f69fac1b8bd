// libmex.dll of the stand-in host built by Microsoft's rules: the error and
// print calls the plug-ins bind (frame/link/libmex.def).
#include "standin/msvc/runtime.hpp"

MSVC_HOST_IMPORT void standin_check_thread(const char* operation);  // libmx.dll

namespace {

char* last_message = nullptr;  // the last exit's message, kept until the next
char* printed = nullptr;       // everything printed since the test last cleared it
size_t printed_length = 0;

}  // namespace

// Leaves by a C++ exception of Microsoft's kind, as the real host does. The
// message is the host's own copy, so it outlives whatever the plug-in had.
MSVC_HOST_EXPORT void mexErrMsgTxt(const char* message) {
  standin_check_thread("mexErrMsgTxt from another thread");
  const size_t n = strlen(message);
  char* copy = static_cast<char*>(realloc(last_message, n + 1));
  if (copy == nullptr) msvc_host::die("out of memory for a message");
  memcpy(copy, message, n + 1);
  last_message = copy;
  throw msvc_host::HostError{copy};
}

MSVC_HOST_EXPORT int mexPrintf(const char* format, ...) {
  standin_check_thread("mexPrintf from another thread");
  va_list args;
  va_start(args, format);
  const int n = _vscprintf(format, args);
  va_end(args);
  if (n <= 0) return n;
  char* grown = static_cast<char*>(realloc(printed, printed_length + static_cast<size_t>(n) + 1));
  if (grown == nullptr) msvc_host::die("out of memory for printed text");
  printed = grown;
  va_start(args, format);
  _vsnprintf(printed + printed_length, static_cast<size_t>(n) + 1, format, args);
  va_end(args);
  printed_length += static_cast<size_t>(n);
  return n;
}

// For the tests: what was printed since they last cleared it.
MSVC_HOST_EXPORT const char* standin_printed() { return printed != nullptr ? printed : ""; }
MSVC_HOST_EXPORT void standin_clear_printed() {
  free(printed);
  printed = nullptr;
  printed_length = 0;
}
