// The per-thread last-error value of the layer's Win32 calls.
#include "platform/win32_types.h"

namespace {
thread_local DWORD plat_last_error = ERROR_SUCCESS;
}

DWORD GetLastError() { return plat_last_error; }
void SetLastError(DWORD code) { plat_last_error = code; }
