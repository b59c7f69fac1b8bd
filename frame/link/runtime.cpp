// What a plug-in that carries its own C++ runtime adds to it
// (cmake/portable.cmake). The runtime is GCC's static one, made for a process
// that loads it once; a host loads, unloads and loads a plug-in again, and on
// Linux one on an older glibc than the runtime was built for.

// Only for a plug-in that carries the runtime (FRAME_STATIC_RUNTIME, set by
// the build): one that shares the host's must leave that runtime alone, so
// builds with the host's own tools compile this file to nothing.
#if defined(FRAME_STATIC_RUNTIME)

#if defined(__linux__)
// glibc 2.32 tells the runtime when a process has one thread, so that it can
// skip atomic operations; hosts before it have no such flag. 0 keeps every
// atomic operation, which is right for a plug-in that starts threads anyway.
extern "C" {
__attribute__((visibility("hidden"))) char __libc_single_threaded = 0;
}
#endif

namespace __gnu_cxx {
void __freeres();
}

namespace {

// The runtime allocates a pool for exceptions thrown when memory is short as
// it is loaded and never frees it: 72 KB lost at every unload (clear mex),
// on Linux and on Windows alike.
__attribute__((destructor)) void release_runtime() { __gnu_cxx::__freeres(); }

}  // namespace

#endif  // FRAME_STATIC_RUNTIME
