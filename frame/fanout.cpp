// The platform's thread calls of the fan-out; nothing else in the plug-ins
// knows which platform it runs on.
#include "frame/fanout.hpp"

#if defined(_WIN32)
#include <process.h>
#include <windows.h>
#else
#include <pthread.h>
#endif

namespace frame {

namespace fanout_seam {
bool (*refuse_start)(std::int32_t id) = nullptr;
Path path = Path::by_size;
}  // namespace fanout_seam

namespace {

#if defined(_WIN32)
using ThreadRecord = HANDLE;

bool start(ThreadRecord& t, WorkerEntry entry, WorkerArg* arg) {
  unsigned thread_number = 0;  // nothing reads it
  t = reinterpret_cast<HANDLE>(_beginthreadex(nullptr, 0, entry, arg, 0, &thread_number));
  return t != nullptr;
}

void await_all(ThreadRecord* threads, const bool* started) {
  HANDLE handles[kWorkers];
  DWORD count = 0;
  for (std::int32_t k = 0; k < kWorkers; ++k)
    if (started[k]) handles[count++] = threads[k];
  // A failed wait must not let the gateway return under running workers.
  if (count > 0 && WaitForMultipleObjects(count, handles, TRUE, INFINITE) == WAIT_FAILED)
    for (DWORD i = 0; i < count; ++i) WaitForSingleObject(handles[i], INFINITE);
  for (DWORD i = 0; i < count; ++i) CloseHandle(handles[i]);
}
#else
using ThreadRecord = pthread_t;

bool start(ThreadRecord& t, WorkerEntry entry, WorkerArg* arg) {
  return pthread_create(&t, nullptr, entry, arg) == 0;
}

void await_all(ThreadRecord* threads, const bool* started) {
  for (std::int32_t k = 0; k < kWorkers; ++k)
    if (started[k]) pthread_join(threads[k], nullptr);
}
#endif

}  // namespace

void runWorkers(WorkerEntry entry, const void* work, std::int64_t cells) {
  WorkerArg args[kWorkers] = {{1, work}, {2, work}, {3, work}, {4, work}};
  const bool inline_path = fanout_seam::path == fanout_seam::Path::by_size
                               ? cells < kInlineCells
                               : fanout_seam::path == fanout_seam::Path::calling_thread;
  if (inline_path) {
    for (WorkerArg& arg : args) entry(&arg);
    return;
  }
  ThreadRecord threads[kWorkers] = {};
  bool started[kWorkers] = {};
  for (std::int32_t k = 0; k < kWorkers; ++k) {
    const bool refused = fanout_seam::refuse_start != nullptr && fanout_seam::refuse_start(args[k].id);
    started[k] = !refused && start(threads[k], entry, &args[k]);
  }
  for (std::int32_t k = 0; k < kWorkers; ++k)
    if (!started[k]) entry(&args[k]);
  await_all(threads, started);
}

}  // namespace frame
