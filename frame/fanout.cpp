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
}  // namespace fanout_seam

namespace {

#if defined(_WIN32)
using ThreadRecord = HANDLE;

bool start(ThreadRecord& t, WorkerEntry entry, std::int32_t* id) {
  unsigned thread_number = 0;  // nothing reads it
  t = reinterpret_cast<HANDLE>(_beginthreadex(nullptr, 0, entry, id, 0, &thread_number));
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

bool start(ThreadRecord& t, WorkerEntry entry, std::int32_t* id) {
  return pthread_create(&t, nullptr, entry, id) == 0;
}

void await_all(ThreadRecord* threads, const bool* started) {
  for (std::int32_t k = 0; k < kWorkers; ++k)
    if (started[k]) pthread_join(threads[k], nullptr);
}
#endif

}  // namespace

void runWorkers(WorkerEntry entry) {
  std::int32_t ids[kWorkers] = {1, 2, 3, 4};
  ThreadRecord threads[kWorkers] = {};
  bool started[kWorkers] = {};
  for (std::int32_t k = 0; k < kWorkers; ++k) {
    const bool refused = fanout_seam::refuse_start != nullptr && fanout_seam::refuse_start(ids[k]);
    started[k] = !refused && start(threads[k], entry, &ids[k]);
  }
  for (std::int32_t k = 0; k < kWorkers; ++k)
    if (!started[k]) entry(&ids[k]);
  await_all(threads, started);
}

}  // namespace frame
