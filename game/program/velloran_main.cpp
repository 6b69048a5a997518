// The program's entry: the shell runs the game; the exit status says whether it could start.
#include "game/game.h"

int main(int argc, char** argv) {
  (void)argc;
  (void)argv;
  win_main(plat_module_instance(), nullptr, nullptr, SW_SHOWNORMAL);
  return game_exit_status;
}
