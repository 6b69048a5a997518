// Whole-file replacement through a temporary file and a rename.
#include "game/config/game_files.h"

#include <unistd.h>

#include <cstdio>
#include <string>

#include "platform/diagnostics.h"
#include "platform/files.h"

// Resolves the path once and derives the temporary name from it, then writes, syncs, closes and
// renames in that order.
bool game_write_file_atomically(const char* path, const void* bytes, size_t size) {
  std::string target = plat_resolve_path(path);
  std::string temporary = target + ".tmp";
  FILE* file = std::fopen(temporary.c_str(), "wb");
  if (!file) {
    plat_printf("%s: cannot be written (the temporary file does not open)", path);
    return false;
  }
  // fflush has to come before fsync, which only reaches bytes that have already left the stdio
  // buffer.
  bool written = std::fwrite(bytes, 1, size, file) == size && std::fflush(file) == 0 &&
                 fsync(fileno(file)) == 0;
  // fclose stands first so that the file is closed even after a failed write.
  written = std::fclose(file) == 0 && written;
  if (!written || game_file_rename(temporary.c_str(), target.c_str()) != 0) {
    plat_printf("%s: cannot be written; the previous file is kept", path);
    std::remove(temporary.c_str());
    return false;
  }
  return true;
}
