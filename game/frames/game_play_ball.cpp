// The play frame's ball handling: drained balls and the locks that hold them, the rubber and
// bumper kicks with their sounds, the nudges, the end of a ball with the match draw on a player's
// last ball, and the serve with the plunger.
#include "game/frames/game_play_ball.h"

#include <algorithm>
#include <cmath>

#include "game/config/cfg_settings.h"
#include "game/frames/game_play.h"
#include "game/screens/game_screens.h"
#include "game/shell/win_keyboard.h"
#include "sim/sim.h"
#include "sound/sound.h"
#include "table/scene/table.h"

namespace {

// A rubber kick: the sideways and upward push it gives, how near a kick point must be, and how far
// past its flipper element's rectangle a kick reaches toward the middle of the table.
constexpr float GAME_KICK_SIDE = 2.5f;
constexpr float GAME_KICK_UP = -1.25f;
constexpr float GAME_KICK_POINT_REACH = 50.0f;
constexpr int32_t GAME_KICK_RECT_SLACK = 20;
// A bumper zone reaches its width over this.
constexpr float GAME_BUMPER_RADIUS_DIVISOR = 1.1f;
// The plunger's charge a frame of 1/60 s held, and its most.
constexpr float GAME_PLUNGER_CHARGE_RATE = 0.5f;
constexpr float GAME_PLUNGER_MAX = 35.0f;
// The ball save each launch starts: a ball drained within it is served again without counting.
constexpr float GAME_BALL_SAVE_SECONDS = 10.0f;

// The nudges, each by its key slot in cfg_keys: up the table, to the right, to the left.
enum GameNudge {
  GAME_NUDGE_RIGHT = CFG_KEY_FIRST_NUDGE,
  GAME_NUDGE_LEFT = CFG_KEY_SECOND_NUDGE,
  GAME_NUDGE_UP = CFG_KEY_THIRD_NUDGE
};
// A nudge pushes the ball by two random draws below GAME_NUDGE_DRAWS, each divided down: up the
// table, sideways either way about the middle draw and hard up; to a side, hard that way and a
// little up.
constexpr int32_t GAME_NUDGE_DRAWS = 12;
constexpr int32_t GAME_NUDGE_UP_MIDDLE = GAME_NUDGE_DRAWS / 2;
constexpr float GAME_NUDGE_UP_SIDEWAYS_DIVISOR = 1.7f;
constexpr float GAME_NUDGE_UP_DIVISOR = 3.0f;
constexpr float GAME_NUDGE_SIDE_DIVISOR = 1.2f;
constexpr float GAME_NUDGE_SIDE_UP_DIVISOR = 6.0f;
// Each nudge loads the tilt by a fixed part and a random one below the spread, and none follows
// for a quarter of a second, at least 5 ticks.
constexpr int32_t GAME_TILT_NUDGE_LOAD = 200;
constexpr int32_t GAME_TILT_NUDGE_SPREAD = 320;
constexpr float GAME_NUDGE_DELAY_SECONDS = 0.25f;
constexpr int32_t GAME_NUDGE_DELAY_LEAST = 5;
// The match draw: the tens of the score, taken round a cycle of one band per wheel number, give
// the player the wheel's number of their band; the wheel turns a random 7 to 22 steps, one every
// 11 ticks.
constexpr int32_t GAME_MATCH_SCORE_BAND = 5000;
constexpr int32_t GAME_MATCH_STEPS_LEAST = 7;
constexpr int32_t GAME_MATCH_STEPS_SPREAD = 16;
constexpr int32_t GAME_MATCH_STEP_TICKS = 11;

int32_t game_frames_delay(float factor) { return static_cast<int32_t>(rules_frames * factor); }

SoundEffect* game_table_effect(SoundEffect* const* effects, int table) {
  return table >= 1 && table <= TABLE_SLOT_COUNT ? effects[table - 1] : nullptr;
}

// The ball moves to a lock or lock light with the direction of its element; the camera follows it
// from where it drained.
void game_move_ball_to(const PlayfieldElement& element) {
  rules_tx = sim_main_ball.x, rules_ty = sim_main_ball.y;
  sim_main_ball.x = static_cast<float>(element.x);
  sim_main_ball.y = static_cast<float>(element.y);
  sim_main_ball.z = 0;
  sim_main_ball.vx = static_cast<float>(element.x2 - element.x);
  sim_main_ball.vy = static_cast<float>(element.y2 - element.y);
}

int game_lock_light(int entry) {
  const int light = rules_lock_list[std::clamp(entry, 0, RULES_LOCK_LIST_SIZE - 1)];
  return std::clamp(light, 0, RULES_LIGHT_COUNT - 1);
}

void game_drain_single_ball(int table) {
  if (rules_lock_count > 0) {
    const int count = std::min<int32_t>(rules_lock_count, RULES_LOCK_LIST_SIZE);
    const int total = count + (rules_balle_bloquee != 0 ? 1 : 0);
    if (total >= 2) {
      for (int j = 0; j < count; ++j) {
        const PlayfieldElement& light = sim_light_records[game_lock_light(j)];
        sim_draw_octagon(light.x, light.y, RULES_LOCK_OCTAGON_RADIUS, SIM_CODE_FREE);
      }
      if (rules_balle_bloquee != 0)
        sim_draw_octagon(sim_lock1.x, sim_lock1.y, RULES_LOCK_OCTAGON_RADIUS, SIM_CODE_FREE);
      game_move_ball_to(sim_lock1);
      rules_ball_released = 1;
      rules_attente_balle_bloquee = game_frames_delay(2.0f);
      rules_translation = RULES_TRANSLATION_ASKED;
      rules_lancer_multibilles = 1;
      rules_nbredebillescapturees = total;
    } else {
      const int l = game_lock_light(0);
      const PlayfieldElement& light = sim_light_records[l];
      sim_draw_octagon(light.x, light.y, RULES_LOCK_OCTAGON_RADIUS, SIM_CODE_FREE);
      game_move_ball_to(light);
      rules_nbredebillescapturees = 0;
      rules_translation = RULES_TRANSLATION_ASKED;
      rules_lightlocks[l] = game_frames_delay(2.0f);
      rules_lights[l] = 0;
      rules_lock_count = 0;
    }
    return;
  }
  if (rules_balle_bloquee != 0) {
    sim_draw_octagon(sim_lock1.x, sim_lock1.y, RULES_LOCK_OCTAGON_RADIUS, SIM_CODE_FREE);
    // The camera follows the ball from where it drained.
    rules_tx = sim_main_ball.x, rules_ty = sim_main_ball.y;
    sim_main_ball.z = 0;
    game_release_lock1(1.0f);
    rules_nbredebillescapturees = 0;
    rules_ball_released = 1;
    rules_translation = RULES_TRANSLATION_ASKED;
    return;
  }
  game_tilted = 0;
  game_ball_lost_flag = 1;
  game_play_effect(game_table_effect(table_sound_jingleperdu, table));
}

// A drained ball leaves play; the balls after it, in play or still to come out of the locks, move
// down a record. With one ball left the game goes on with it as the main ball: the last one in
// play, or, when the one left still waits behind its lock light, the drained ball, which the
// next frame's drain lets out of that light.
void game_drain_multiball() {
  rules_nbredebillesenjeu = rules_balls_in_play();
  BallRecord drained = sim_multiball_balls[0];
  for (int i = 0; i < rules_nbredebillesenjeu;) {
    if (!game_ball_drained(sim_multiball_balls[i])) {
      ++i;
      continue;
    }
    drained = sim_multiball_balls[i];
    rules_remove_ball_in_play(i);
  }
  const int in_play = rules_nbredebillesenjeu;
  const int left = in_play + rules_nbredebillescapturees;
  if (left > 1) return;
  sim_main_ball = in_play > 0 ? sim_multiball_balls[0] : drained;
  rules_lancer_multibilles = 0;
  if (left <= 0) game_ball_lost_flag = 1;
}

// One rubber kick: the velocity changes only when its countdown has run out, and the countdown is
// set again whenever the ball is there.
void game_rubber_kick(BallRecord& ball, int kick, float dvx, float dvy, int32_t delay, bool sound) {
  if (game_kick_delays[kick] == 0) {
    ball.vx += dvx, ball.vy += dvy;
    if (sound) game_play_effect(snd_fx_elastic);
  }
  game_kick_delays[kick] = delay;
}

void game_point_and_rect_kicks(BallRecord& ball, const TableRecord* record, int32_t delay,
                               bool sound = true) {
  if (record && record->rubber_wall_count == 4) {
    const float* a = table_rubber_walls[2].points[1];
    const float* b = table_rubber_walls[3].points[1];
    if (std::hypot(ball.x - a[0], ball.y - a[1]) < GAME_KICK_POINT_REACH)
      game_rubber_kick(ball, GAME_KICK_POINT_A, -GAME_KICK_SIDE, GAME_KICK_UP, delay, sound);
    if (std::hypot(ball.x - b[0], ball.y - b[1]) < GAME_KICK_POINT_REACH)
      game_rubber_kick(ball, GAME_KICK_POINT_B, GAME_KICK_SIDE, GAME_KICK_UP, delay, sound);
  }
  const PlayfieldElement& r1 = sim_flipper_records[0];
  if (r1.x1 < ball.x && ball.x < r1.x2 + GAME_KICK_RECT_SLACK && r1.y1 < ball.y && ball.y < r1.y2)
    game_rubber_kick(ball, GAME_KICK_RECT1, GAME_KICK_SIDE, GAME_KICK_UP, delay, sound);
  const PlayfieldElement& r2 = sim_flipper_records[1];
  if (r2.x1 - GAME_KICK_RECT_SLACK < ball.x && ball.x < r2.x2 && r2.y1 < ball.y && ball.y < r2.y2)
    game_rubber_kick(ball, GAME_KICK_RECT2, -GAME_KICK_SIDE, GAME_KICK_UP, delay, sound);
}

bool game_in_bumper_zone(const BallRecord& ball, const PlayfieldElement& zone) {
  const int dx = static_cast<int>(ball.x - static_cast<float>(zone.x));
  const int dy = static_cast<int>(ball.y - static_cast<float>(zone.y));
  const int dist = static_cast<int>(std::sqrt(static_cast<double>(dx) * dx + double(dy) * dy));
  return dist < static_cast<float>(zone.x2 - zone.x1) / GAME_BUMPER_RADIUS_DIVISOR;
}

// A bumper zone lights for `delay` ticks (the frame draws its lamp while they run).
void game_light_zone(int k, int32_t delay, bool sound = true) {
  if (sound) game_play_effect(snd_fx_bumper);
  game_bumper_delays[k] = delay;
}

// A nudge's effect on the ball off a guide path or on one, in the order the random draws are made.
void game_nudge(int which) {
  BallRecord& ball = sim_main_ball;
  const bool on_path = rules_la_balle_suit_trajec != -1;
  const int r1 = rules_random() % GAME_NUDGE_DRAWS, r2 = rules_random() % GAME_NUDGE_DRAWS;
  float dvx = 0.0f, dvy = 0.0f;
  switch (which) {
    case GAME_NUDGE_UP:
      dvx = static_cast<float>(r1 - GAME_NUDGE_UP_MIDDLE) / GAME_NUDGE_UP_SIDEWAYS_DIVISOR;
      dvy = -static_cast<float>(r2) / GAME_NUDGE_UP_DIVISOR;
      break;
    case GAME_NUDGE_RIGHT:
      dvx = static_cast<float>(r1) / GAME_NUDGE_SIDE_DIVISOR;
      dvy = -static_cast<float>(r2) / GAME_NUDGE_SIDE_UP_DIVISOR;
      break;
    default:
      dvx = -static_cast<float>(r1) / GAME_NUDGE_SIDE_DIVISOR;
      dvy = -static_cast<float>(r2) / GAME_NUDGE_SIDE_UP_DIVISOR;
      break;
  }
  if (!on_path) {
    ball.vx += dvx, ball.vy += dvy;
  } else {
    const float length = std::hypot(ball.vx, ball.vy);
    if (length > 0.0f) rules_vitesse += (dvx * ball.vx + dvy * ball.vy) / length;
  }
}

void game_run_match_draw(int table, int ticks) {
  game_put_ball_at_serve();
  const int32_t m = (rules_score / 10) % (GAME_MATCH_SCORE_BAND * GAME_MATCH_WHEEL_SIZE);
  game_match_number = game_match_wheel[std::max(m, 0) / GAME_MATCH_SCORE_BAND];
  SoundEffect* draw_sound = game_table_effect(table_sound_loterie, table);
  if (game_match_steps == -1) {
    game_match_steps = rules_random() % GAME_MATCH_STEPS_SPREAD + GAME_MATCH_STEPS_LEAST;
    game_match_index = game_match_ticks = game_match_running = 0;
    if (draw_sound) game_effect_player(draw_sound, 1);
    game_match_running = 1;
  }
  game_match_shown = 1;
  // A frame of several ticks may step the wheel more than once.
  game_match_ticks += ticks;
  while (game_match_ticks >= GAME_MATCH_STEP_TICKS) {
    game_match_index = (game_match_index + 1) % GAME_MATCH_WHEEL_SIZE;
    game_match_ticks -= GAME_MATCH_STEP_TICKS;
    if (game_match_steps > 0) --game_match_steps;
  }
  if (game_match_steps != 0) return;
  if (draw_sound) game_effect_stopper(draw_sound);
  if (game_match_wheel[game_match_index] == game_match_number) {
    const int p = std::clamp<int32_t>(rules_current_player, 0, RULES_PLAYER_COUNT - 1);
    rules_players[p].balls_per_game += 1;
    rules_extraball_message_ticks = 100;
    rules_multiplier_message_ticks = 0;
    rules_ibonus = 0;
    game_play_effect(game_table_effect(table_sound_jinglerampe1, table));
  }
  game_match_blink = 100;
  rules_end_ball(table);
  game_match_steps = -1;
  game_match_shown = 0;
  game_ball_lost_flag = 0;
}

}  // namespace

void game_put_ball_at_serve() {
  sim_main_ball.x = sim_paths[0][0].x0, sim_main_ball.y = sim_paths[0][0].y0;
  sim_ramp_entry_x = sim_main_ball.x, sim_ramp_entry_y = sim_main_ball.y;
}

void game_release_lock1(float push) {
  sim_main_ball.x = static_cast<float>(sim_lock1.x);
  sim_main_ball.y = static_cast<float>(sim_lock1.y);
  sim_main_ball.vx = push * static_cast<float>(sim_lock1.x2 - sim_lock1.x);
  sim_main_ball.vy = push * static_cast<float>(sim_lock1.y2 - sim_lock1.y);
  rules_balle_bloquee = 0;
  rules_attente_balle_bloquee = game_frames_delay(2.0f);
}

void game_drain_balls(int table) {
  if (rules_lancer_multibilles != 0) {
    game_drain_multiball();
  } else if (game_ball_drained(sim_main_ball)) {
    game_drain_single_ball(table);
  }
}

void game_apply_kicks(int table) {
  const TableRecord* record = table_record(table);
  const int32_t d = static_cast<int32_t>(rules_frames * 0.5f + 1.0f);
  if (rules_lancer_multibilles == 0) {
    if (rules_collisionbumper == 1) {
      game_point_and_rect_kicks(sim_main_ball, record, d);
      for (int k = 0; k < 4; ++k) {
        if (!game_in_bumper_zone(sim_main_ball, sim_zone_records[k]) || game_bumper_delays[k] != 0)
          continue;
        const int r1 = rules_random() % 10, r2 = rules_random() % 10;
        sim_main_ball.vx += static_cast<float>(r1 - 5) / 5.0f;
        sim_main_ball.vy += static_cast<float>(r2 - 5) / 5.0f;
        game_light_zone(k, d);
      }
    }
    if (rules_collisionflipper == 1) game_play_effect(snd_fx_flipper);
    return;
  }
  for (int i = 0; i < rules_balls_in_play(); ++i) {
    BallRecord& ball = sim_multiball_balls[i];
    if (ball.bumper_hit == 1) {
      game_point_and_rect_kicks(ball, record, d);
      for (int k = 0; k < 4; ++k)
        if (game_in_bumper_zone(ball, sim_zone_records[k])) game_light_zone(k, d);
    }
    if (ball.flipper_hit == 1) game_play_effect(snd_fx_flipper);
  }
}

void game_apply_silent_kicks(int table) {
  if (rules_collisionbumper != 1) return;
  const int32_t d = static_cast<int32_t>(rules_frames * 0.5f + 1.0f);
  game_point_and_rect_kicks(sim_main_ball, table_record(table), d, false);
  for (int k = 0; k < 4; ++k)
    if (game_in_bumper_zone(sim_main_ball, sim_zone_records[k])) game_light_zone(k, d, false);
}

void game_read_nudges() {
  const int order[3] = {GAME_NUDGE_UP, GAME_NUDGE_RIGHT, GAME_NUDGE_LEFT};
  for (int which : order) {
    const int key = cfg_keys[which];
    if (game_nudge_delay != 0 || key < 0 || key >= GAME_KEY_STATE_COUNT) continue;
    if (game_key_state[key] != 1) continue;
    game_key_state[key] = 0;
    game_nudge(which);
    game_tilt_counter += GAME_TILT_NUDGE_LOAD + rules_random() % GAME_TILT_NUDGE_SPREAD;
    game_nudge_delay =
        std::max(game_frames_delay(GAME_NUDGE_DELAY_SECONDS), GAME_NUDGE_DELAY_LEAST);
  }
}

bool game_end_ball(int table, int ticks) {
  if (rules_nbredebillescapturees > 0) {
    rules_set_multibilles = 1;
    game_ball_lost_flag = 0;
    return true;
  }
  rules_translation = RULES_TRANSLATION_ASKED;
  rules_tx = sim_main_ball.x, rules_ty = sim_main_ball.y;
  const int p = std::clamp<int32_t>(rules_current_player, 0, RULES_PLAYER_COUNT - 1);
  if (rules_shootagain == 0 && rules_balls_used >= rules_players[p].balls_per_game) {
    game_run_match_draw(table, ticks);
    return false;
  }
  rules_end_ball(table);
  game_ball_lost_flag = 0;
  return false;
}

void game_end_unanswered_ball(int table, int ticks) {
  const bool answered = rules_lancer_multibilles != 0 || rules_nbredebillescapturees <= 0 ||
                        rules_lancer_balle == RULES_LAUNCH_SERVE ||
                        !game_ball_drained(sim_main_ball);
  if (answered) return;
  // The drain let no ball out of a lock light or lock 1, so no lock holds the balls the rules
  // count: the count goes, and the ball ends as any lost ball does, match draw and all. Waiting
  // would wait for ever, while the lost ball falls off the table.
  rules_nbredebillescapturees = 0;
  game_ball_lost_flag = 1;
  game_end_ball(table, ticks);
}

void game_serve_and_plunger(int table, float step) {
  const float px = sim_paths[0][0].x0, py = sim_paths[0][0].y0;
  if (rules_lancer_balle == RULES_LAUNCH_SERVE) {
    rules_bille_lancee = 0;
    game_match_shown = 0;
    const TableRecord* record = table_record(table);
    const int path = record ? record->pushed_body_path : -1;
    if (path >= 0 && path < SIM_PATH_COUNT) {
      sim_pushed_body.x = sim_paths[path][0].x0, sim_pushed_body.y = sim_paths[path][0].y0;
    } else {
      sim_pushed_body.x = sim_pushed_body.y = 0.0f;
    }
    sim_main_ball.vx = sim_main_ball.vy = sim_pushed_body.vx = sim_pushed_body.vy = 0.0f;
    sim_main_ball.z = sim_pushed_body.z = 0;
    game_tilted = game_tilt_counter = game_nudge_delay = 0;
    game_put_ball_at_serve();
    rules_lancer_balle = RULES_LAUNCH_AT_PLUNGER;
    for (int code : {DIK_RSHIFT, DIK_LSHIFT, DIK_S, DIK_L, DIK_SPACE, DIK_RCONTROL, DIK_LCONTROL})
      game_key_state[code] = 0;
    rules_vitesse = 0.0f;
  }
  // The plunger waits for the end of a lost ball: during the last ball's match draw the ball
  // stands on the plunger, and launching it would give the ball back.
  if (rules_lancer_balle == RULES_LAUNCH_IN_PLAY || rules_game_over_delay != 0 ||
      game_ball_lost_flag != 0)
    return;
  const int key = cfg_keys[CFG_KEY_LAUNCH];
  const bool held = key >= 0 && key < GAME_KEY_STATE_COUNT && game_key_state[key] == 1;
  if (held) {
    rules_vitesse = std::min(rules_vitesse + GAME_PLUNGER_CHARGE_RATE * step, GAME_PLUNGER_MAX);
    rules_la_balle_suit_trajec = -1;
  }
  if (held || rules_vitesse <= 0.0f) {
    // The ball rests on the plunger, sinking with its charge. A new game's first ball is free
    // rather than on the launch path, and a lane open below the serve point would let it fall off
    // the table, lost before it was played.
    sim_main_ball.x = px, sim_main_ball.y = py + rules_vitesse / 3;
    sim_main_ball.vx = sim_main_ball.vy = 0.0f;
    sim_ramp_entry_x = sim_main_ball.x, sim_ramp_entry_y = sim_main_ball.y;
  } else {
    game_play_effect(snd_fx_lancer);
    sim_ramp_position = 0.0f;
    sim_ramp_direction = 1.0f;
    rules_lancer_balle = RULES_LAUNCH_IN_PLAY;
    rules_la_balle_suit_trajec = 0;
    rules_shootagain = game_frames_delay(GAME_BALL_SAVE_SECONDS);
  }
}
