// Internal to platform/: the quit signals (SIGTERM, SIGINT, SIGHUP) while the program catches
// them, seen by the window layer as the desktop's request to close the window.
#pragma once

// True once for the first signal taken since they were caught.
bool plat_take_quit_signal();
