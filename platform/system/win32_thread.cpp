// Win32 threads with suspend counts honoured at safe points.
#include "platform/win32_thread.h"

#include <pthread.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <vector>

namespace {

// Runs Win32-style threads on detached pthreads, each with a record whose address is the handle.
// Suspension is cooperative: SuspendThread only raises a count, and the target stops when it next
// reaches plat_thread_checkpoint, where it waits until ResumeThread brings the count back to 0.
// The record's lock guards the suspend count, the priority and the kernel id, while
// plat_threads_lock guards the list of records. The exit code is written before finished is set,
// with release order, so a thread that sees finished through plat_thread_finished also sees the
// code.
struct PlatThread {
  LPTHREAD_START_ROUTINE start = nullptr;
  LPVOID parameter = nullptr;
  std::mutex lock;
  std::condition_variable resumed;
  int suspend_count = 0;
  int priority = THREAD_PRIORITY_NORMAL;
  pid_t system_id = 0;
  std::atomic<bool> finished{false};
  DWORD exit_code = 0;
};

// Every thread record lives as long as the process, so a handle never dangles.
std::mutex plat_threads_lock;
std::vector<std::unique_ptr<PlatThread>> plat_threads;
std::atomic<DWORD> plat_next_thread_id{1};
thread_local PlatThread* plat_current_thread = nullptr;

// Compares addresses without following the handle, so a foreign or null handle gives null instead
// of a bad access.
PlatThread* plat_thread_from_handle(HANDLE handle) {
  std::lock_guard<std::mutex> hold(plat_threads_lock);
  for (const auto& thread : plat_threads) {
    if (thread.get() == handle) return thread.get();
  }
  return nullptr;
}

void plat_thread_apply_priority(PlatThread* thread) {
  // The kernel id is unknown until the thread runs. A priority set before that is only stored, and
  // plat_thread_main applies it.
  if (thread->system_id == 0) return;
  // Windows' levels are steps around normal; here they become nice steps the other way.
  int nice_value = -thread->priority;
  // On Linux a thread id here changes that one thread, not the whole process.
  setpriority(PRIO_PROCESS, static_cast<id_t>(thread->system_id), nice_value);
}

void plat_thread_mark_finished(PlatThread* thread) {
  thread->finished.store(true, std::memory_order_release);
}

void* plat_thread_main(void* argument) {
  PlatThread* thread = static_cast<PlatThread*>(argument);
  plat_current_thread = thread;
  {
    // Storing the id and applying the priority under one lock means that a concurrent
    // SetThreadPriority is either seen here or finds the id already set.
    std::lock_guard<std::mutex> hold(thread->lock);
    thread->system_id = static_cast<pid_t>(syscall(SYS_gettid));
    plat_thread_apply_priority(thread);
  }
  plat_thread_checkpoint();  // CREATE_SUSPENDED holds the thread here
  thread->exit_code = thread->start(thread->parameter);
  plat_thread_mark_finished(thread);
  return nullptr;
}

}  // namespace

HANDLE CreateThread(LPSECURITY_ATTRIBUTES, SIZE_T stack_size, LPTHREAD_START_ROUTINE start,
                    LPVOID parameter, DWORD flags, LPDWORD thread_id) {
  if (!start) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  auto owned = std::make_unique<PlatThread>();
  PlatThread* thread = owned.get();
  thread->start = start;
  thread->parameter = parameter;
  // Set before the thread exists, so its first checkpoint cannot miss it.
  thread->suspend_count = (flags & CREATE_SUSPENDED) ? 1 : 0;
  {
    std::lock_guard<std::mutex> hold(plat_threads_lock);
    // The list owns the record from here on; it is added before pthread_create so that the new
    // thread's handle is already known when it runs.
    plat_threads.push_back(std::move(owned));
  }
  pthread_attr_t attributes;
  pthread_attr_init(&attributes);
  pthread_attr_setdetachstate(&attributes, PTHREAD_CREATE_DETACHED);
  // A smaller request, including 0 for the default, keeps the pthread default size, since
  // pthread_attr_setstacksize refuses sizes below the minimum.
  if (stack_size >= static_cast<SIZE_T>(PTHREAD_STACK_MIN))
    pthread_attr_setstacksize(&attributes, stack_size);
  pthread_t system_thread;
  int failed = pthread_create(&system_thread, &attributes, plat_thread_main, thread);
  pthread_attr_destroy(&attributes);
  if (failed) {
    // The record stays in the list even though no thread ran, so it is marked as finished.
    plat_thread_mark_finished(thread);
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return nullptr;
  }
  if (thread_id) *thread_id = plat_next_thread_id.fetch_add(1);
  return thread;
}

BOOL SetThreadPriority(HANDLE handle, int priority) {
  PlatThread* thread = plat_thread_from_handle(handle);
  if (!thread) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  std::lock_guard<std::mutex> hold(thread->lock);
  thread->priority = priority;
  // The kernel may give a finished thread's id to another one, so only the stored value changes
  // then.
  if (!thread->finished.load()) plat_thread_apply_priority(thread);
  return TRUE;
}

int GetThreadPriority(HANDLE handle) {
  PlatThread* thread = plat_thread_from_handle(handle);
  if (!thread) return 0x7FFFFFFF;  // THREAD_PRIORITY_ERROR_RETURN
  std::lock_guard<std::mutex> hold(thread->lock);
  return thread->priority;
}

DWORD SuspendThread(HANDLE handle) {
  PlatThread* thread = plat_thread_from_handle(handle);
  if (!thread) {
    SetLastError(ERROR_INVALID_HANDLE);
    return static_cast<DWORD>(-1);
  }
  std::lock_guard<std::mutex> hold(thread->lock);
  if (thread->suspend_count >= MAXIMUM_SUSPEND_COUNT) {
    SetLastError(156);  // the suspend count limit
    return static_cast<DWORD>(-1);
  }
  // Returns the count before the call: two suspends of a running thread return 0 and 1.
  return static_cast<DWORD>(thread->suspend_count++);
}

DWORD ResumeThread(HANDLE handle) {
  PlatThread* thread = plat_thread_from_handle(handle);
  if (!thread) {
    SetLastError(ERROR_INVALID_HANDLE);
    return static_cast<DWORD>(-1);
  }
  std::lock_guard<std::mutex> hold(thread->lock);
  int previous = thread->suspend_count;
  // After two suspends the resumes return 2 and 1, and only the second wakes the thread. A count
  // of 0 stays 0.
  if (previous > 0 && --thread->suspend_count == 0) thread->resumed.notify_all();
  return static_cast<DWORD>(previous);
}

void ExitThread(DWORD exit_code) {
  PlatThread* thread = plat_current_thread;
  if (thread) {
    // pthread_exit never returns to plat_thread_main, so the steps at its end are done here.
    thread->exit_code = exit_code;
    plat_thread_mark_finished(thread);
  }
  pthread_exit(nullptr);
}

void plat_thread_checkpoint() {
  PlatThread* thread = plat_current_thread;
  // Threads not made by CreateThread have no record and pass straight through.
  if (!thread) return;
  std::unique_lock<std::mutex> hold(thread->lock);
  // The wait gives up the lock, so ResumeThread can get in, and checks the count again after a
  // spurious wake-up.
  thread->resumed.wait(hold, [thread] { return thread->suspend_count == 0; });
}

bool plat_thread_finished(HANDLE handle) {
  PlatThread* thread = plat_thread_from_handle(handle);
  // An unknown handle counts as finished, so a caller polling it does not wait forever.
  return !thread || thread->finished.load(std::memory_order_acquire);
}
