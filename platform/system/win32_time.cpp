// The performance counter and Sleep.
#include "platform/win32_time.h"

#include <sched.h>
#include <time.h>

#include <cerrno>

#include "platform/win32_thread.h"

// Counts time in nanoseconds of the monotonic clock, which is why the frequency is a fixed
// 1000000000, and makes Sleep a suspension point both before and after its wait.
BOOL QueryPerformanceFrequency(LARGE_INTEGER* frequency) {
  if (!frequency) return FALSE;
  frequency->QuadPart = 1000000000;
  return TRUE;
}

BOOL QueryPerformanceCounter(LARGE_INTEGER* count) {
  if (!count) return FALSE;
  timespec now;
  clock_gettime(CLOCK_MONOTONIC, &now);
  count->QuadPart = static_cast<LONGLONG>(now.tv_sec) * 1000000000 + now.tv_nsec;
  return TRUE;
}

void Sleep(DWORD milliseconds) {
  plat_thread_checkpoint();
  if (milliseconds == 0) {
    sched_yield();
  } else {
    // 1500 ms becomes 1 s and 500000000 ns; nanosleep refuses a nanosecond part of a full second
    // or more.
    timespec left = {static_cast<time_t>(milliseconds / 1000),
                     static_cast<long>(milliseconds % 1000) * 1000000};
    // An interrupted nanosleep leaves the remaining time in left, so the next round sleeps only
    // the rest.
    while (nanosleep(&left, &left) != 0 && errno == EINTR) {
    }
  }
  plat_thread_checkpoint();
}
