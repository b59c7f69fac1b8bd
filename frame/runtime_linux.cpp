// What a Linux plug-in that carries its own C++ runtime adds to it
// (cmake/portable.cmake): the runtime archive is GCC's, built for this
// machine's glibc, and the plug-in is loaded and unloaded by hosts on older
// ones.
#include <cstddef>
#include <cstring>

// glibc 2.32 tells the runtime when a process has one thread, so that it can
// skip atomic operations; hosts before it have no such flag. 0 keeps every
// atomic operation, which is right for a plug-in that starts threads anyway.
extern "C" {
__attribute__((visibility("hidden"))) char __libc_single_threaded = 0;
}

// The runtime archive's calls of memcpy are linked here (--wrap=memcpy) and
// reach the version glibc 2.17 has (frame/glibc_compat.h).
extern "C" __attribute__((visibility("hidden"))) void* __wrap_memcpy(void* dst, const void* src,
                                                                     std::size_t n) {
  return memcpy(dst, src, n);
}

namespace __gnu_cxx {
void __freeres();
}

namespace {

// The runtime's pool for exceptions thrown when memory is short is allocated
// when the plug-in is loaded and, in a shared runtime, kept for the process;
// a host loads and unloads a plug-in many times (clear mex), so each unload
// returns it.
__attribute__((destructor)) void release_runtime() { __gnu_cxx::__freeres(); }

}  // namespace
