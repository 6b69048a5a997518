// SIGTERM (a logout, kill), SIGINT (Ctrl-C) and SIGHUP (the terminal closed) as the desktop's
// request to end the program: the handler only counts the signal; the window layer turns the
// first into a close request on the game thread.
#include "platform/system/internal/quit_signals.h"

#include <signal.h>

#include <atomic>

#include "platform/win32_window.h"

namespace {

constexpr int PLAT_QUIT_SIGNALS[] = {SIGTERM, SIGINT, SIGHUP};
constexpr int PLAT_QUIT_SIGNAL_COUNT = sizeof PLAT_QUIT_SIGNALS / sizeof PLAT_QUIT_SIGNALS[0];

static_assert(std::atomic<int>::is_always_lock_free, "the handler writes it");
std::atomic<int> plat_quit_signal_count{0};
std::atomic<bool> plat_quit_signal_pending{false};
struct sigaction plat_previous_actions[PLAT_QUIT_SIGNAL_COUNT];
bool plat_quit_signal_taken[PLAT_QUIT_SIGNAL_COUNT];  // caught here, not left as found
bool plat_quit_signals_caught = false;

void plat_on_quit_signal(int number) {
  if (plat_quit_signal_count.fetch_add(1) == 0) {
    plat_quit_signal_pending.store(true);
    return;
  }
  // A second one: whoever sent it will not wait for the shutdown. The signal's own action ends
  // the process as soon as this handler returns.
  signal(number, SIG_DFL);
  raise(number);
}

}  // namespace

void plat_window_catch_quit_signals() {
  if (plat_quit_signals_caught) return;
  plat_quit_signal_count.store(0);
  plat_quit_signal_pending.store(false);
  struct sigaction action = {};
  action.sa_handler = plat_on_quit_signal;
  // Interrupted reads and waits go on as if nothing happened; the three never run inside one
  // another.
  action.sa_flags = SA_RESTART;
  sigemptyset(&action.sa_mask);
  for (int number : PLAT_QUIT_SIGNALS) sigaddset(&action.sa_mask, number);
  for (int i = 0; i < PLAT_QUIT_SIGNAL_COUNT; ++i) {
    // A signal the program was started with ignored stays ignored: nohup ignores SIGHUP so that
    // closing the terminal leaves the program running.
    sigaction(PLAT_QUIT_SIGNALS[i], nullptr, &plat_previous_actions[i]);
    plat_quit_signal_taken[i] = plat_previous_actions[i].sa_handler != SIG_IGN;
    if (plat_quit_signal_taken[i]) sigaction(PLAT_QUIT_SIGNALS[i], &action, nullptr);
  }
  plat_quit_signals_caught = true;
}

void plat_window_release_quit_signals() {
  if (!plat_quit_signals_caught) return;
  for (int i = 0; i < PLAT_QUIT_SIGNAL_COUNT; ++i)
    if (plat_quit_signal_taken[i])
      sigaction(PLAT_QUIT_SIGNALS[i], &plat_previous_actions[i], nullptr);
  plat_quit_signals_caught = false;
  plat_quit_signal_pending.store(false);
}

bool plat_take_quit_signal() { return plat_quit_signal_pending.exchange(false); }
