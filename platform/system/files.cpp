// Case-insensitive path resolution for data written by a Windows program.
#include "platform/files.h"

#include <dirent.h>
#include <strings.h>
#include <sys/stat.h>

#include <algorithm>

namespace {

bool plat_path_exists(const std::string& path) {
  struct stat info;
  return stat(path.c_str(), &info) == 0;
}

// The entry of folder whose name equals component ignoring case, or component itself.
std::string plat_match_component(const std::string& folder, const std::string& component) {
  DIR* dir = opendir(folder.empty() ? "." : folder.c_str());
  if (!dir) return component;
  std::string found = component;
  while (dirent* entry = readdir(dir)) {
    if (strcasecmp(entry->d_name, component.c_str()) == 0) {
      found = entry->d_name;
      break;
    }
  }
  closedir(dir);
  return found;
}

}  // namespace

std::string plat_resolve_path(const char* path) {
  std::string slashed = path ? path : "";
  for (char& c : slashed) {
    if (c == '\\') c = '/';
  }
  if (slashed.empty() || plat_path_exists(slashed)) return slashed;

  // Walk the components, replacing each one that does not exist as written by its match.
  std::string resolved = slashed[0] == '/' ? "/" : "";
  size_t start = resolved.size();
  while (start <= slashed.size()) {
    size_t end = std::min(slashed.find('/', start), slashed.size());
    std::string component = slashed.substr(start, end - start);
    if (!component.empty()) {
      std::string folder = resolved.size() > 1 ? resolved.substr(0, resolved.size() - 1) : resolved;
      bool exact = component == "." || component == ".." || plat_path_exists(resolved + component);
      resolved += exact ? component : plat_match_component(folder, component);
    }
    if (end < slashed.size()) resolved += '/';
    start = end + 1;
  }
  return resolved;
}

FILE* plat_fopen(const char* path, const char* mode) {
  return std::fopen(plat_resolve_path(path).c_str(), mode);
}
