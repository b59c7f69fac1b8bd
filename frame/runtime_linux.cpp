// What a Linux plug-in that carries its own C++ runtime adds to it
// (cmake/portable.cmake): the runtime archive is GCC's, built for this
// machine's glibc, and the plug-in is loaded and unloaded by hosts on older
// ones.

// glibc 2.32 tells the runtime when a process has one thread, so that it can
// skip atomic operations; hosts before it have no such flag. 0 keeps every
// atomic operation, which is right for a plug-in that starts threads anyway.
extern "C" {
__attribute__((visibility("hidden"))) char __libc_single_threaded = 0;
}

namespace __gnu_cxx {
void __freeres();
}

namespace {

// The runtime allocates a pool for exceptions thrown when memory is short as
// it is loaded, and never frees it: right for a shared runtime loaded once,
// not for a plug-in a host unloads and loads again (clear mex), 72 KB each
// time.
__attribute__((destructor)) void release_runtime() { __gnu_cxx::__freeres(); }

}  // namespace
