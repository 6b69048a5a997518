// The closing slide's frame loop.
#include "game/slides/menu_exit_slide.h"

#include <chrono>

#include "engine/lib3d.h"
#include "game/shell/win_keyboard.h"
#include "game/shell/win_main.h"

namespace {

// Wall-clock seconds: the limit holds whatever clock the frame timing is given.
double intro_seconds_now() {
  using namespace std::chrono;
  return duration<double>(steady_clock::now().time_since_epoch()).count();
}

}  // namespace

void intro_run_exit_slide() {
  Slide& slide = intro_closing_slide;
  // A slide that was never loaded would never fade.
  if (slide.fade_step <= 0.0f) return;
  const double start = intro_seconds_now();
  for (;;) {
    // The main loop took the quit message already; the keyboard is read all the same, so Enter
    // can end the hold. A new quit message means the window is going: nothing more is shown.
    if (!win_pump_message()) return;
    if (game_key_state[DIK_ESCAPE] == 1) {
      game_key_state[DIK_ESCAPE] = 0;
      slide.key_done = 1;
    }
    const double waited = intro_seconds_now() - start;
    if (waited > INTRO_EXIT_HOLD_SECONDS) slide.key_done = 1;
    if (!lib3d_begin_frame(lib3d_context)) {
      // A device that stays lost (a minimised window) cannot show the fade-out either.
      if (waited > 2.0 * INTRO_EXIT_HOLD_SECONDS) return;
      continue;
    }
    lib3d_clear(lib3d_context);
    intro_slide_alpha = 1.0f;
    const int32_t finished = intro_draw_slide(&slide);
    lib3d_end_frame(lib3d_context);
    lib3d_present(lib3d_context);
    if (finished) return;
  }
}
