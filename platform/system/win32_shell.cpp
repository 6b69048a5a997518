// ShellExecuteA over xdg-open.
#include "platform/win32_shell.h"

#include <fcntl.h>
#include <spawn.h>
#include <strings.h>
#include <sys/wait.h>
#include <unistd.h>

#include <climits>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>

#include "platform/files.h"
#include "platform/system/internal/environment.h"

// Hands a web address, a mail address or a local document to the desktop through xdg-open.
// ShellExecuteA settles the target first, then asks whether a desktop may be used, and only then
// starts the opener, so a missing document is reported as not found even without a display.
// Success means that the opener was started, not that it showed anything.
extern char** environ;

namespace {

HINSTANCE plat_shell_result(intptr_t code) { return reinterpret_cast<HINSTANCE>(code); }

bool plat_has_desktop() { return plat_env_shell_open() && plat_env_has_display(); }

bool plat_is_address(const char* file) {
  static const char* const schemes[] = {"http://", "https://", "mailto:"};
  for (const char* scheme : schemes) {
    if (strncasecmp(file, scheme, std::strlen(scheme)) == 0) return true;
  }
  return false;
}

// The absolute path of a local document, empty when it does not exist.
std::string plat_document_path(const char* file, const char* directory) {
  std::string wanted = file;
  // Only a relative name is joined to directory. A leading backslash counts as a root because
  // plat_resolve_path turns it into a slash.
  if (directory && *directory && wanted[0] != '/' && wanted[0] != '\\') {
    wanted = std::string(directory) + "/" + wanted;
  }
  std::string resolved = plat_resolve_path(wanted.c_str());
  char absolute[PATH_MAX];
  // realpath fails for a path that does not exist, so this is also the existence check.
  if (!realpath(resolved.c_str(), absolute)) return "";
  return absolute;
}

}  // namespace

HINSTANCE ShellExecuteA(HWND, LPCSTR operation, LPCSTR file, LPCSTR, LPCSTR directory, INT) {
  if (!file || !*file) return plat_shell_result(SE_ERR_FNF);
  // A null operation is taken as "open"; other verbs have no counterpart here.
  if (operation && strcasecmp(operation, "open") != 0) return plat_shell_result(SE_ERR_NOASSOC);
  std::string target =
      plat_is_address(file) ? std::string(file) : plat_document_path(file, directory);
  if (target.empty()) return plat_shell_result(SE_ERR_FNF);
  if (!plat_has_desktop()) return plat_shell_result(SE_ERR_NOASSOC);

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // The opener reads nothing from the program's terminal and its standard output is dropped;
  // stderr stays shared.
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  const char* argv[] = {"xdg-open", target.c_str(), nullptr};
  pid_t pid = -1;
  int failed =
      posix_spawnp(&pid, "xdg-open", &actions, nullptr, const_cast<char* const*>(argv), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (failed) return plat_shell_result(SE_ERR_NOASSOC);
  // The opener runs on by itself; a detached waiter collects it so that it leaves no zombie.
  std::thread([pid] { waitpid(pid, nullptr, 0); }).detach();
  // Callers of ShellExecuteA take a value above 32 as success.
  return plat_shell_result(42);
}
