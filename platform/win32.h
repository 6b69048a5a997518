// The Win32 calls the game makes, in one include: window and messages, timing, settings files,
// shell, system information and threads.
#pragma once

#include "platform/win32_ini.h"
#include "platform/win32_shell.h"
#include "platform/win32_system.h"
#include "platform/win32_thread.h"
#include "platform/win32_time.h"
#include "platform/win32_types.h"
#include "platform/win32_window.h"
