// Win32 timing: the performance counter (CLOCK_MONOTONIC in nanoseconds) and Sleep.
#pragma once

#include "platform/win32_types.h"

BOOL QueryPerformanceFrequency(LARGE_INTEGER* frequency);
BOOL QueryPerformanceCounter(LARGE_INTEGER* count);
// Also the point where a thread suspended with SuspendThread stops until it is resumed.
void Sleep(DWORD milliseconds);
