// Test hook of the diagnostics sink: while a capture runs, printed lines are kept instead of
// written to stderr. The game never calls these.
#pragma once

#include <string>

// Starts keeping the printed lines (a capture already running starts again, empty).
void plat_diagnostics_capture_start();
// Ends the capture and gives back what was printed since it started, each line with its line end.
std::string plat_diagnostics_capture_take();
