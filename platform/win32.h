// The Win32 calls the game makes, in one include: window and messages, timing, settings files,
// shell, system information and threads.
#pragma once

#include "platform/win32_types.h"
#include "platform/win32_window.h"
