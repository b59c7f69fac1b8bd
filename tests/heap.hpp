// The heap in use, as the tests that repeat calls, exits or unloads measure
// it, and whether this build's allocator lets it say anything.
#pragma once

#include <cstdint>

#if defined(_WIN32)
#include <windows.h>
#elif defined(__GLIBC__)
#include <malloc.h>
#endif

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define TESTS_SANITIZED 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
#define TESTS_SANITIZED 1
#endif
#endif

namespace testing_support {

// Sanitizer allocators keep freed blocks back on purpose, so the heap says
// nothing there; LeakSanitizer finds what is lost instead.
#if defined(TESTS_SANITIZED)
inline constexpr bool kSanitized = true;
#else
inline constexpr bool kSanitized = false;
#endif

// Bytes in the busy blocks of the process's heaps (on Windows every heap,
// the C runtime's that plug-ins allocate from included).
inline std::int64_t heap_in_use() {
#if defined(_WIN32)
  HANDLE heaps[256];
  const DWORD n = GetProcessHeaps(256, heaps);
  std::int64_t total = 0;
  for (DWORD i = 0; i < n && i < 256; ++i) {
    if (!HeapLock(heaps[i])) continue;
    PROCESS_HEAP_ENTRY e{};
    while (HeapWalk(heaps[i], &e))
      if (e.wFlags & PROCESS_HEAP_ENTRY_BUSY) total += static_cast<std::int64_t>(e.cbData);
    HeapUnlock(heaps[i]);
  }
  return total;
#elif defined(__GLIBC__) && (__GLIBC__ > 2 || __GLIBC_MINOR__ >= 33)
  const struct mallinfo2 m = mallinfo2();
  return static_cast<std::int64_t>(m.uordblks + m.hblkhd);
#elif defined(__GLIBC__)
  const struct mallinfo m = mallinfo();
  return static_cast<std::int64_t>(m.uordblks) + m.hblkhd;
#else
  return 0;
#endif
}

}  // namespace testing_support
