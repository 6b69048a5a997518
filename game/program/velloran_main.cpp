// The program's entry: the shell runs the game; the exit status says whether it could start.
#include "game/game.h"

// libdbus, which SDL's video start-up opens, keeps one allocation for the life of the process.
extern "C" const char* __lsan_default_suppressions() { return "leak:libdbus-1.so\n"; }

int main(int argc, char** argv) {
  (void)argc;
  (void)argv;
  win_main(plat_module_instance(), nullptr, nullptr, SW_SHOWNORMAL);
  return game_exit_status;
}
