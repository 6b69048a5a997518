// The diagnostics sink: stderr, or a test's capture.
#include "platform/diagnostics.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <string>

#include "platform/diagnostics_capture.h"

namespace {

// Streaming threads print too, so the capture is held under a lock.
std::mutex plat_diagnostics_lock;
bool plat_diagnostics_capturing = false;
std::string plat_diagnostics_captured;

}  // namespace

void plat_print(const char* line) {
  size_t length = std::strlen(line);
  const char* end = length > 0 && line[length - 1] == '\n' ? "" : "\n";
  {
    std::lock_guard<std::mutex> hold(plat_diagnostics_lock);
    if (plat_diagnostics_capturing) {
      plat_diagnostics_captured.append(line, length).append(end);
      return;
    }
  }
  std::fprintf(stderr, "%s%s", line, end);
}

void plat_vprint(void (*print)(const char* line), const char* format, va_list arguments) {
  if (!print) return;
  va_list again;
  va_copy(again, arguments);
  char line[512];
  int length = std::vsnprintf(line, sizeof line, format, arguments);
  std::string long_line;
  if (length >= 0 && static_cast<size_t>(length) >= sizeof line) {
    // A long line (a shader's source) is formatted again in a buffer of its size.
    long_line.resize(static_cast<size_t>(length));
    std::vsnprintf(long_line.data(), long_line.size() + 1, format, again);
  }
  va_end(again);
  if (length >= 0) print(long_line.empty() ? line : long_line.c_str());
}

void plat_printf(const char* format, ...) {
  va_list arguments;
  va_start(arguments, format);
  plat_vprint(plat_print, format, arguments);
  va_end(arguments);
}

void plat_diagnostics_capture_start() {
  std::lock_guard<std::mutex> hold(plat_diagnostics_lock);
  plat_diagnostics_capturing = true;
  plat_diagnostics_captured.clear();
}

std::string plat_diagnostics_capture_take() {
  std::lock_guard<std::mutex> hold(plat_diagnostics_lock);
  plat_diagnostics_capturing = false;
  std::string captured;
  captured.swap(plat_diagnostics_captured);
  return captured;
}
