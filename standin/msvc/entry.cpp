// The entry helper of the stand-in host built by Microsoft's rules: calls a
// plug-in as that host does, inside its try block, and hands the outcome to
// tests built by any compiler through a C interface.
#include "standin/msvc/runtime.hpp"

MSVC_HOST_IMPORT void standin_begin_call();  // libmx.dll
MSVC_HOST_IMPORT void standin_end_call();

// Calls `entry`; returns the message of the host's exit that ended the call,
// valid until the next exit, or null when the plug-in returned.
MSVC_HOST_EXPORT const char* standin_msvc_call(msvc_host::Entry entry, int nlhs, mxArray_tag** plhs, int nrhs,
                                               const mxArray_tag** prhs) {
  const char* message = nullptr;
  standin_begin_call();
  try {
    entry(nlhs, plhs, nrhs, prhs);
  } catch (const msvc_host::HostError& e) {
    message = e.message;
  }
  standin_end_call();
  return message;
}
