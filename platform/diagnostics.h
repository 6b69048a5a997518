// The one place every library's diagnostics go: a refused file, a missing picture, a backend that
// cannot start. Each is one line, written to stderr unless a test captures them
// (platform/diagnostics_capture.h). Any thread may print.
#pragma once

#include <cstdarg>

// Writes one line; its line end is added unless the text already ends with one.
void plat_print(const char* line);
// Formats one line and hands it to plat_print.
void plat_printf(const char* format, ...) __attribute__((format(printf, 1, 2)));
// Formats one line and hands it to a library's print entry (which may lead elsewhere than
// plat_print, as a test's does); a null entry drops the line.
void plat_vprint(void (*print)(const char* line), const char* format, va_list arguments)
    __attribute__((format(printf, 2, 0)));
