// What the stand-in host built by Microsoft's rules takes from Windows and
// its C runtimes. It is compiled without their headers, so the little it
// needs is declared here.
#pragma once

using size_t = decltype(sizeof 0);
using va_list = __builtin_va_list;
#define va_start(ap, last) __builtin_va_start(ap, last)
#define va_end(ap) __builtin_va_end(ap)

extern "C" {
// msvcrt.dll
void* malloc(size_t bytes);
void* calloc(size_t count, size_t size);
void* realloc(void* p, size_t bytes);
void free(void* p);
void* memcpy(void* to, const void* from, size_t bytes);
size_t strlen(const char* s);
int _vscprintf(const char* format, va_list args);
int _vsnprintf(char* buffer, size_t count, const char* format, va_list args);
int _write(int fd, const void* buffer, unsigned bytes);
[[noreturn]] void abort();
// kernel32.dll
__declspec(dllimport) unsigned long __stdcall GetCurrentThreadId();
}

#define MSVC_HOST_EXPORT extern "C" __declspec(dllexport)
#define MSVC_HOST_IMPORT extern "C" __declspec(dllimport)

struct mxArray_tag;

namespace msvc_host {

// What the host's error call and a refused creation throw, and what its
// entry helper catches: a C++ exception of Microsoft's kind (code
// 0xE06D7363), which GCC's frames neither catch nor clean up after.
struct HostError {
  const char* message;
};

// The plug-in entry, as the host calls it.
using Entry = void (*)(int nlhs, mxArray_tag** plhs, int nrhs, const mxArray_tag** prhs);

[[noreturn]] inline void die(const char* what) {
  _write(2, "msvc stand-in host: ", 20);
  _write(2, what, static_cast<unsigned>(strlen(what)));
  _write(2, "\n", 1);
  abort();
}

}  // namespace msvc_host
