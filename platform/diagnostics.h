// The one place every library's diagnostics go: a refused file, a missing picture, a backend that
// cannot start. Each is one line, written to stderr unless a test captures them
// (platform/diagnostics_capture.h). Any thread may print.
#pragma once

// Writes one line; its line end is added unless the text already ends with one.
void plat_print(const char* line);
// Formats one line and hands it to plat_print.
void plat_printf(const char* format, ...) __attribute__((format(printf, 1, 2)));
