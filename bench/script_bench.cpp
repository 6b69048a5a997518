// One rules tick, two cases, each against the same logic in Lua 5.4:
// - a LOOP function of about 60 statements typical of a table (light and target tests, score
//   increments, a timer, a switch on the tick, a small vector computation) run against a host
//   table of the bench's own;
// - the demo table 4's own LOOP, taken from the demo-data generator, run against the game's host
//   table with the game's built-ins; the Lua side calls the same built-ins on the same arrays,
//   and is checked to score as the table's rules do.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>

#include <unistd.h>

extern "C" {
#include <lauxlib.h>
#include <lua.h>
#include <lualib.h>
}

#include "bench/rate_reporter.h"
#include "script/script.h"
#include "sim/sim.h"
#include "tools/demo_data/tables/demo_tables.h"

namespace {

struct Host {
  int32_t score, var1, var2, var3, rampe;
  int32_t lights[128];
  int32_t cibles[64];
} host;

struct Ball {
  float x, y;
  int32_t z;
  float vx, vy;
} ball;

int32_t teste_lights(int32_t n, float x) {
  if (n < 0 || n >= 128 || host.lights[n] != 0) return 0;
  if (std::fabs(x - static_cast<float>(n * 30)) >= 10.0f) return 0;
  host.lights[n] = 1;
  return 1;
}

int32_t script_teste_lights(ScriptVariable* params) {
  return teste_lights(params[0].int_value, params[1].float_value);
}

ScriptHostEntry host_rows[] = {
    {SCR_HOST_INT, "SCORE", &host.score, nullptr, nullptr, nullptr, 0},
    {SCR_HOST_INT, "VAR1", &host.var1, nullptr, nullptr, nullptr, 0},
    {SCR_HOST_INT, "VAR2", &host.var2, nullptr, nullptr, nullptr, 0},
    {SCR_HOST_INT, "VAR3", &host.var3, nullptr, nullptr, nullptr, 0},
    {SCR_HOST_INT, "RAMPE", &host.rampe, nullptr, nullptr, nullptr, 0},
    {SCR_HOST_INT_ARRAY, "LIGHTS", host.lights, nullptr, nullptr, nullptr, 128},
    {SCR_HOST_INT_ARRAY, "CIBLES", host.cibles, nullptr, nullptr, nullptr, 64},
    {SCR_HOST_END, nullptr, nullptr, nullptr, nullptr, nullptr, 0},
    {SCR_HOST_BUILTIN, "int TESTE_LIGHTS(int n,float x,float y)", nullptr, nullptr,
     script_teste_lights, nullptr, 0},
    {SCR_HOST_END, nullptr, nullptr, nullptr, nullptr, nullptr, 0},
};
ScriptContextField context_fields[] = {{2, "BALLE.x"},  {2, "BALLE.y"},  {1, "BALLE.Z"},
                                       {2, "BALLE.vx"}, {2, "BALLE.vy"}, {-1, nullptr}};

const char* rules =
    "PROG\n{\nint ticks=0;\nint bonus=0;\nint timer=0;\nint combo=0;\nvector pos;\nvector vel;\n"
    "matrix tilt;\nfloat dist;\n"
    "void LOOP()\n{\nint i;\nticks++;\n"
    "for (i=0; i<16; i++)\n{\nif (TESTE_LIGHTS(i, BALLE.x, BALLE.y) == 1)\n{\nSCORE += "
    "1000;\ncombo++;\n}\n}\n"
    "for (i=0; i<8; i++)\n{\nif (CIBLES[i] == 0)\n{\nbonus += 500;\nCIBLES[i] = 1;\n}\n}\n"
    "if (combo > 5)\n{\nSCORE += combo * 100;\ncombo = 0;\n}\n"
    "if (timer > 0)\n{\ntimer--;\n}\nelse\n{\ntimer = 60;\nLIGHTS[ticks % 128] = 1;\n}\n"
    "switch (ticks % 4)\n{\ncase 0:\nVAR1 = VAR1 + 1;\nbreak;\ncase 1:\nVAR2 = VAR2 + 2;\nbreak;\n"
    "case 2:\nVAR3 = VAR1 + VAR2;\nbreak;\n}\n"
    "pos.Init(BALLE.x, BALLE.y, 0);\nvel.Init(BALLE.vx, BALLE.vy, 0);\ntilt.Translation(1, 0, 0);\n"
    "pos = pos * tilt;\ndist = pos.x * pos.x + pos.y * pos.y;\n"
    "if (dist > 250000 && BALLE.vy > 0)\n{\nbonus = bonus + 1;\n}\n"
    "if (RAMPE != 0)\n{\nSCORE += 25000;\nRAMPE = 0;\n}\n"
    "while (bonus > 10000)\n{\nbonus = bonus - 10000;\nSCORE += 1;\n}\n"
    "}\n}\n";

const char* lua_rules = R"(
ticks, bonus, timer, combo, dist = 0, 0, 0, 0, 0.0
pos, vel = {x=0,y=0,z=0}, {x=0,y=0,z=0}
tilt = {}
function LOOP()
  ticks = ticks + 1
  for i = 0, 15 do
    if TESTE_LIGHTS(i, BALLE.x, BALLE.y) == 1 then SCORE = SCORE + 1000; combo = combo + 1 end
  end
  for i = 0, 7 do
    if CIBLES[i] == 0 then bonus = bonus + 500; CIBLES[i] = 1 end
  end
  if combo > 5 then SCORE = SCORE + combo * 100; combo = 0 end
  if timer > 0 then timer = timer - 1 else timer = 60; LIGHTS[ticks % 128] = 1 end
  local k = ticks % 4
  if k == 0 then VAR1 = VAR1 + 1 elseif k == 1 then VAR2 = VAR2 + 2 elseif k == 2 then VAR3 = VAR1 + VAR2 end
  pos.x, pos.y, pos.z = BALLE.x, BALLE.y, 0
  vel.x, vel.y, vel.z = BALLE.vx, BALLE.vy, 0
  for j = 1, 16 do tilt[j] = 0 end
  tilt[1], tilt[6], tilt[11], tilt[16], tilt[13], tilt[14], tilt[15] = 1, 1, 1, 1, 1, 0, 0
  local m = tilt
  local x, y, z = pos.x, pos.y, pos.z
  pos.x = x*m[1] + y*m[5] + z*m[9] + m[13]
  pos.y = x*m[2] + y*m[6] + z*m[10] + m[14]
  pos.z = x*m[3] + y*m[7] + z*m[11] + m[15]
  dist = pos.x * pos.x + pos.y * pos.y
  if dist > 250000 and BALLE.vy > 0 then bonus = bonus + 1 end
  if RAMPE ~= 0 then SCORE = SCORE + 25000; RAMPE = 0 end
  while bonus > 10000 do bonus = bonus - 10000; SCORE = SCORE + 1 end
end
)";

// Each tick the ball moves and two targets stand up again, as in play.
void next_tick(int tick) {
  ball.x = static_cast<float>((tick * 7) % 480);
  ball.y = static_cast<float>(200 + (tick * 13) % 600);
  ball.vx = 1.5f;
  ball.vy = (tick & 1) ? 2.0f : -2.0f;
  host.cibles[tick % 8] = 0;
  if (tick % 50 == 0) host.rampe = 1;
  if (tick % 480 == 0)
    for (int32_t& light : host.lights) light = 0;
}

// Writes rules text with the CR line ends of a rules file, compiles and links it into the current
// program; returns its LOOP.
ScriptFunction* load_rules(benchmark::State& state, const char* text) {
  const std::string path = "/tmp/velloran-bench-rules-" + std::to_string(getpid()) + ".txt";
  FILE* file = fopen(path.c_str(), "wb");
  std::string bytes;
  for (const char* p = text; *p; ++p) {
    if (*p == '\n') bytes += '\r';
    bytes += *p;
  }
  fwrite(bytes.data(), 1, bytes.size(), file);
  fclose(file);
  scr_load_source(path.c_str());
  std::remove(path.c_str());
  if (scr_parse_error_position != 0) state.SkipWithError(scr_parse_error_log);
  if (!scr_link_program(scr_current_program)) state.SkipWithError("rules did not link");
  return scr_current_program->loop_function;
}

void BM_rules_tick_script(benchmark::State& state) {
  host = Host();
  scr_imports.rules_host_table = host_rows;
  scr_imports.rules_context_fields = context_fields;
  scr_current_program = &scr_programs[4];
  ScriptFunction* loop = load_rules(state, rules);
  state.counters["statements"] = scr_statement_count(loop);
  int tick = 0;
  for (auto _ : state) {
    next_tick(++tick);
    scr_run_function(loop, &ball);
  }
  benchmark::DoNotOptimize(host.score);
  if (tick > 1000 && (host.score == 0 || host.var3 == 0))
    state.SkipWithError("the rules did not score");
  state.counters["ticks_per_second"] =
      benchmark::Counter(static_cast<double>(tick), benchmark::Counter::kIsRate);
  scr_free_program(scr_current_program);
}

int lua_teste_lights(lua_State* L) {
  lua_pushinteger(L, teste_lights(static_cast<int32_t>(luaL_checkinteger(L, 1)),
                                  static_cast<float>(luaL_checknumber(L, 2))));
  return 1;
}

// The host arrays are Lua tables kept in step with the C arrays only where the logic needs it:
// targets stand up again each tick, lights go out every 480 ticks.
void BM_rules_tick_lua(benchmark::State& state) {
  host = Host();
  lua_State* L = luaL_newstate();
  luaL_openlibs(L);
  lua_register(L, "TESTE_LIGHTS", lua_teste_lights);
  luaL_dostring(L,
                "SCORE, VAR1, VAR2, VAR3, RAMPE = 0, 0, 0, 0, 0\nLIGHTS, CIBLES = {}, {}\n"
                "for i = 0, 127 do LIGHTS[i] = 0 end\nfor i = 0, 63 do CIBLES[i] = 0 end\n"
                "BALLE = {x=0, y=0, Z=0, vx=0, vy=0}");
  if (luaL_dostring(L, lua_rules) != LUA_OK) state.SkipWithError(lua_tostring(L, -1));
  lua_getglobal(L, "BALLE");
  int balle = lua_gettop(L);
  lua_getglobal(L, "CIBLES");
  int cibles = lua_gettop(L);
  int tick = 0;
  for (auto _ : state) {
    next_tick(++tick);
    lua_pushnumber(L, ball.x);
    lua_setfield(L, balle, "x");
    lua_pushnumber(L, ball.y);
    lua_setfield(L, balle, "y");
    lua_pushnumber(L, ball.vx);
    lua_setfield(L, balle, "vx");
    lua_pushnumber(L, ball.vy);
    lua_setfield(L, balle, "vy");
    lua_pushinteger(L, 0);
    lua_seti(L, cibles, tick % 8);
    if (host.rampe) {
      lua_pushinteger(L, 1);
      lua_setglobal(L, "RAMPE");
      host.rampe = 0;
    }
    lua_getglobal(L, "LOOP");
    lua_call(L, 0, 0);
  }
  state.counters["ticks_per_second"] =
      benchmark::Counter(static_cast<double>(tick), benchmark::Counter::kIsRate);
  lua_close(L);
}

// ---- the demo table 4 ---------------------------------------------------------------------------

const TableModel& table4() {
  static const TableModel model = demo_table4();
  return model;
}

// The game's state as the table loader and a served ball leave it: the table's targets placed
// and standing, the ball in play off its guide paths.
void reset_table4_state() {
  const TableModel& model = table4();
  for (size_t j = 0; j < model.targets.size() && j < RULES_TARGET_COUNT; ++j) {
    sim_target_records[j] = {};
    sim_target_records[j].x = model.targets[j].x;
    sim_target_records[j].y = model.targets[j].y;
  }
  for (int32_t& target : rules_cibles) target = 1;
  for (int32_t& wait : rules_attente_cibles) wait = 0;
  for (int32_t& light : rules_lights) light = 0;
  rules_incscore = rules_rampe = rules_collisionbumper = rules_cligno = 0;
  rules_la_balle_suit_trajec = -1;
  rules_message_ticks = rules_message_value = 0;
}

// Each tick the ball sweeps the target bank, the targets stand again now and then, the ramp and
// the bumpers report a pass or a hit at their own rhythms, and the slow blink turns.
void next_table4_tick(int tick) {
  sim_main_ball.x = static_cast<float>(380 + (tick * 7) % 160);
  sim_main_ball.y = static_cast<float>(360 + (tick * 11) % 140);
  if (tick % 40 == 0)
    for (int32_t& target : rules_cibles) target = 1;
  rules_rampe = tick % 90 == 0 ? 2 : 0;
  rules_collisionbumper = tick % 7 == 0 ? 1 : 0;
  rules_cligno = (tick / 15) & 1;
}

void BM_table4_loop_script(benchmark::State& state) {
  rules_install_host_tables();
  scr_current_program = &scr_programs[4];
  ScriptFunction* loop = load_rules(state, table4().rules.c_str());
  state.counters["statements"] = scr_statement_count(loop);
  reset_table4_state();
  int tick = 0;
  for (auto _ : state) {
    next_table4_tick(++tick);
    scr_run_function(loop, &sim_main_ball);
  }
  if (tick > 1000 && (rules_incscore == 0 || rules_message_value == 0))
    state.SkipWithError("the table's rules did not score");
  state.counters["ticks_per_second"] =
      benchmark::Counter(static_cast<double>(tick), benchmark::Counter::kIsRate);
  scr_free_program(scr_current_program);
}

// The same LOOP in Lua, statement for statement as tools/demo_data writes the table's rules: a
// test per target and the bank behind them, the lock, the three lanes and the multiball, the
// ramp, the bumpers and the two blinking lamps. The rules' own variables are the chunk's locals,
// the game's are Lua globals, those the bench's ticks set handed in before each call.
std::string table4_lua_rules() {
  const int targets = table4().catalogue.target_object_count;
  auto award = [](const char* value, const char* message) {
    return std::string("INCSCORE = INCSCORE + ") + value + "; MSG(0, " + value + ", \"" + message +
           "\")";
  };
  std::string text =
      "local HIT, DOWN, LANES, READY = 0, 0, 0, 0\n"
      "INCSCORE, NBREDEBILLESCAPTUREES, LANCER_BALLE, LANCER_MULTIBILLES = 0, 0, 0, 0\n"
      "function LOOP()\n";
  for (int j = 0; j < targets; ++j) {
    text += "  HIT = TESTE_CIBLES(" + std::to_string(j) + ", BALLE.x, BALLE.y)\n";
    text += "  if HIT == 1 then DOWN = DOWN + 1; " + award("50000", "TARGET") + " end\n";
  }
  text += "  if DOWN == " + std::to_string(targets) + " then DOWN = 0; READY = 1; " +
          award("200000", "LOCK IS LIT");
  for (int j = 0; j < targets; ++j) text += "; CIBLES[" + std::to_string(j) + "] = 1";
  text +=
      " end\n"
      "  if READY == 1 then LIGHTS[20] = CLIGNO end\n"
      "  if READY == 1 then HIT = TESTE_LOCK_LIGHT(20, BALLE.x, BALLE.y) end\n"
      "  if READY == 0 then HIT = 0 end\n"
      "  if HIT == 1 then READY = 0; SET_LOCK_LIGHT(20); "
      "NBREDEBILLESCAPTUREES = NBREDEBILLESCAPTUREES + 1; " +
      award("150000", "BALL LOCKED") + "; LANCER_BALLE = 1 end\n";
  for (int k = 3; k < 6; ++k) {
    text += "  HIT = TESTE_LIGHTS(" + std::to_string(k) + ", BALLE.x, BALLE.y)\n";
    text += "  if HIT == 1 then INCSCORE = INCSCORE + 50000; LANES = LANES + 1 end\n";
  }
  text += "  if LANES == 3 and NBREDEBILLESCAPTUREES > 0 then LANCER_MULTIBILLES = 1; " +
          award("500000", "MULTIBALL") +
          " end\n"
          "  if LANES == 3 then LANES = 0; INCSCORE = INCSCORE + 200000; LIGHTS[3] = 0; "
          "LIGHTS[4] = 0; LIGHTS[5] = 0 end\n"
          "  if RAMPE == 2 then " +
          award("200000", "RAMP") +
          " end\n"
          "  if COLLISIONBUMPER == 1 then INCSCORE = INCSCORE + 5000 end\n"
          "  LIGHTS[0] = CLIGNO\n"
          "  LIGHTS[1] = CLIGNO2\n"
          "end\n";
  return text;
}

// The game's built-ins and variables as its host table gives them to a script.
ScriptIntCallback game_builtin(const char* name) {
  const ScriptHostEntry* row = rules_host_table;
  while (row->kind != SCR_HOST_END) ++row;
  for (++row; row->kind != SCR_HOST_END; ++row)
    if (strstr(row->name, (std::string(" ") + name + "(").c_str())) return row->int_callback;
  return nullptr;
}

int32_t* game_int(const char* name) {
  for (const ScriptHostEntry* row = rules_host_table; row->kind != SCR_HOST_END; ++row)
    if (strcmp(row->name, name) == 0) return row->int_address;
  return nullptr;
}

// The built-ins read their arguments from parameter records, as a script call leaves them: an
// int and two floats, the built-in the closure's upvalue.
int lua_numbers_builtin(lua_State* L) {
  auto builtin = reinterpret_cast<ScriptIntCallback>(lua_touserdata(L, lua_upvalueindex(1)));
  ScriptVariable params[3] = {};
  params[0].int_value = static_cast<int32_t>(luaL_checkinteger(L, 1));
  params[1].float_value = static_cast<float>(luaL_optnumber(L, 2, 0));
  params[2].float_value = static_cast<float>(luaL_optnumber(L, 3, 0));
  lua_pushinteger(L, builtin(params));
  return 1;
}

void lua_register_builtin(lua_State* L, const char* name) {
  lua_pushlightuserdata(L, reinterpret_cast<void*>(game_builtin(name)));
  lua_pushcclosure(L, lua_numbers_builtin, 1);
  lua_setglobal(L, name);
}

int lua_msg(lua_State* L) {
  ScriptVariable params[3] = {};
  params[0].int_value = static_cast<int32_t>(luaL_checkinteger(L, 1));
  params[1].int_value = static_cast<int32_t>(luaL_checkinteger(L, 2));
  params[2].string_value = const_cast<char*>(luaL_checkstring(L, 3));
  lua_pushinteger(L, MSG(params));
  return 1;
}

// LIGHTS and CIBLES are the game's arrays, as the rules' host arrays are: a full userdata whose
// index and assignment read and write the C array, out of range reading 0 and writing nothing.
struct LuaHostArray {
  int32_t* data;
  lua_Integer count;
};

int lua_host_array_index(lua_State* L) {
  const auto* array = static_cast<const LuaHostArray*>(lua_touserdata(L, 1));
  const lua_Integer i = luaL_checkinteger(L, 2);
  lua_pushinteger(L, i >= 0 && i < array->count ? array->data[i] : 0);
  return 1;
}

int lua_host_array_newindex(lua_State* L) {
  auto* array = static_cast<LuaHostArray*>(lua_touserdata(L, 1));
  const lua_Integer i = luaL_checkinteger(L, 2);
  if (i >= 0 && i < array->count) array->data[i] = static_cast<int32_t>(luaL_checkinteger(L, 3));
  return 0;
}

void lua_set_host_array(lua_State* L, const char* name, int32_t* data, lua_Integer count) {
  auto* array = static_cast<LuaHostArray*>(lua_newuserdatauv(L, sizeof(LuaHostArray), 0));
  *array = {data, count};
  if (luaL_newmetatable(L, "velloran.host_array")) {
    lua_pushcfunction(L, lua_host_array_index);
    lua_setfield(L, -2, "__index");
    lua_pushcfunction(L, lua_host_array_newindex);
    lua_setfield(L, -2, "__newindex");
  }
  lua_setmetatable(L, -2);
  lua_setglobal(L, name);
}

lua_State* table4_lua_state(benchmark::State& state) {
  lua_State* L = luaL_newstate();
  luaL_openlibs(L);
  for (const char* name : {"TESTE_CIBLES", "TESTE_LIGHTS", "TESTE_LOCK_LIGHT", "SET_LOCK_LIGHT"})
    lua_register_builtin(L, name);
  lua_register(L, "MSG", lua_msg);
  lua_set_host_array(L, "LIGHTS", rules_lights, RULES_LIGHT_COUNT);
  lua_set_host_array(L, "CIBLES", rules_cibles, RULES_TARGET_COUNT);
  luaL_dostring(L, "BALLE = {x=0, y=0, Z=0, vx=0, vy=0}");
  if (luaL_dostring(L, table4_lua_rules().c_str()) != LUA_OK)
    state.SkipWithError(lua_tostring(L, -1));
  lua_getglobal(L, "BALLE");
  return L;
}

// One tick of the Lua side: the ball and the game's variables in, then LOOP; BALLE on the stack.
void table4_lua_tick(lua_State* L, int balle, int tick) {
  static int32_t* const cligno2 = game_int("CLIGNO2");
  next_table4_tick(tick);
  lua_pushnumber(L, sim_main_ball.x);
  lua_setfield(L, balle, "x");
  lua_pushnumber(L, sim_main_ball.y);
  lua_setfield(L, balle, "y");
  lua_pushinteger(L, rules_rampe);
  lua_setglobal(L, "RAMPE");
  lua_pushinteger(L, rules_collisionbumper);
  lua_setglobal(L, "COLLISIONBUMPER");
  lua_pushinteger(L, rules_cligno);
  lua_setglobal(L, "CLIGNO");
  lua_pushinteger(L, *cligno2);
  lua_setglobal(L, "CLIGNO2");
  lua_getglobal(L, "LOOP");
  lua_call(L, 0, 0);
}

// Both sides run the same ticks from the same state and must score the same: the Lua text is
// written by hand, the table's rules by the demo-data generator.
bool table4_sides_agree(benchmark::State& state) {
  constexpr int ticks = 5000;
  rules_install_host_tables();
  scr_current_program = &scr_programs[4];
  ScriptFunction* loop = load_rules(state, table4().rules.c_str());
  reset_table4_state();
  for (int tick = 1; tick <= ticks; ++tick) {
    next_table4_tick(tick);
    scr_run_function(loop, &sim_main_ball);
  }
  const int32_t script_score = rules_incscore;
  scr_free_program(scr_current_program);
  reset_table4_state();
  lua_State* L = table4_lua_state(state);
  const int balle = lua_gettop(L);
  for (int tick = 1; tick <= ticks; ++tick) table4_lua_tick(L, balle, tick);
  lua_getglobal(L, "INCSCORE");
  const lua_Integer lua_score = lua_tointeger(L, -1);
  lua_close(L);
  return script_score != 0 && lua_score == script_score;
}

void BM_table4_loop_lua(benchmark::State& state) {
  if (!table4_sides_agree(state)) state.SkipWithError("the Lua LOOP no longer scores as table 4's");
  reset_table4_state();
  lua_State* L = table4_lua_state(state);
  const int balle = lua_gettop(L);
  int tick = 0;
  for (auto _ : state) table4_lua_tick(L, balle, ++tick);
  lua_getglobal(L, "INCSCORE");
  if (tick > 1000 && lua_tointeger(L, -1) == 0) state.SkipWithError("the Lua rules did not score");
  state.counters["ticks_per_second"] =
      benchmark::Counter(static_cast<double>(tick), benchmark::Counter::kIsRate);
  lua_close(L);
}

BENCHMARK(BM_rules_tick_script)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_rules_tick_lua)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_table4_loop_script)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_table4_loop_lua)->Unit(benchmark::kMicrosecond);

bool print_case(const RateReporter& reporter, const char* title, const char* script,
                const char* lua) {
  const double ours = reporter.counter(script, "ticks_per_second");
  const double theirs = reporter.counter(lua, "ticks_per_second");
  return bench_print_ratio(
      ours > 0 && theirs > 0, title, bench_text("script %.0f ticks/s (%.2f us)", ours, 1e6 / ours),
      bench_text("Lua 5.4 %.0f ticks/s (%.2f us)", theirs, 1e6 / theirs), ours / theirs);
}

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  RateReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  bool measured = print_case(reporter, "rules tick", "BM_rules_tick_script", "BM_rules_tick_lua");
  measured &= print_case(reporter, "table 4 LOOP", "BM_table4_loop_script", "BM_table4_loop_lua");
  benchmark::Shutdown();
  return measured ? 0 : 1;
}
