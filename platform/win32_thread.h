// Win32 threads over pthreads. SuspendThread has no POSIX form: a thread's suspend count is
// honoured at its next Sleep or other layer call (plat_thread_checkpoint), where it blocks until
// the count is back to 0. Counts nest as on Windows.
#pragma once

#include "platform/win32_types.h"

typedef DWORD (*LPTHREAD_START_ROUTINE)(LPVOID parameter);
struct SECURITY_ATTRIBUTES;
typedef SECURITY_ATTRIBUTES* LPSECURITY_ATTRIBUTES;

#define CREATE_SUSPENDED 0x00000004
#define THREAD_PRIORITY_LOWEST (-2)
#define THREAD_PRIORITY_BELOW_NORMAL (-1)
#define THREAD_PRIORITY_NORMAL 0
#define THREAD_PRIORITY_ABOVE_NORMAL 1
#define THREAD_PRIORITY_HIGHEST 2
#define THREAD_PRIORITY_TIME_CRITICAL 15
#define THREAD_PRIORITY_IDLE (-15)
#define MAXIMUM_SUSPEND_COUNT 127

// Thread handles stay valid for the life of the process (the game never closes them).
HANDLE CreateThread(LPSECURITY_ATTRIBUTES attributes, SIZE_T stack_size,
                    LPTHREAD_START_ROUTINE start, LPVOID parameter, DWORD flags, LPDWORD thread_id);
// Best effort: Linux lets only privileged processes raise a thread's priority. The value is
// kept whether or not the system applied it.
BOOL SetThreadPriority(HANDLE thread, int priority);
int GetThreadPriority(HANDLE thread);
DWORD SuspendThread(HANDLE thread);  // the previous count, or (DWORD)-1
DWORD ResumeThread(HANDLE thread);   // the previous count, or (DWORD)-1
[[noreturn]] void ExitThread(DWORD exit_code);

// Blocks the calling thread while its suspend count is above 0. Every Sleep, and the layer's
// calls that a streaming thread makes, pass through it.
void plat_thread_checkpoint();
// Whether a thread has returned from its procedure or called ExitThread.
bool plat_thread_finished(HANDLE thread);
