// The host tables: variable rows in order with their kinds and addresses, built-in prototypes,
// the shared aliases and lock rows, the BALLE fields and the install into the script library.
#include <gtest/gtest.h>

#include <cstddef>
#include <cstring>

#include "sim/internal/rules_state.h"
#include "sim/internal/sim_config.h"
#include "sim/rules_host.h"

// Pins the layout of the tables through which a rules script reaches game variables, built-in
// functions and the fields of a ball. Rows are looked up by fixed index and compared by name, kind
// and storage address, so inserting or moving a row fails here. The variable rows come first, then
// an end row, then the built-ins and a second end row. One test writes through a row to prove that
// two names share storage, and the last checks that installing hands both tables to the script
// library.
TEST(RulesHostTable, VariableRowsInOrderWithKindsAndAddresses) {
  struct Row {
    const char* name;
    int kind;
    const void* address;
    int count;
  };
  const Row rows[] = {{"VAR1", 1, &rules_var1, 0},
                      {"NUMERO", 1, &rules_numero, 0},
                      {"MULTI", 1, &rules_multi, 0},
                      {"LIGHTS", 4, rules_lights, 128},
                      {"CIBLES", 4, rules_cibles, 64},
                      {"LIGHTLOCKS", 4, rules_lightlocks, 128},
                      {"RAMPE", 1, &rules_rampe, 0},
                      {"BESTSCORE", 1, &rules_bestscore, 0},
                      {"FRAMES", 2, &rules_frames, 0},
                      {"VITESSE", 2, &rules_vitesse, 0},
                      {"iBONUS", 1, &rules_ibonus, 0},
                      {"TX", 2, &rules_tx, 0},
                      {"TY", 2, &rules_ty, 0},
                      {"ATTENTE_CIBLES", 4, rules_attente_cibles, 64},
                      {"INCSCORE", 1, &rules_incscore, 0},
                      {"LA_BALLE_SUIT_TRAJEC", 1, &rules_la_balle_suit_trajec, 0},
                      {"SET_MULTIBILLES", 1, &rules_set_multibilles, 0}};
  // Runs parallel to rows: entry 1, NUMERO, is expected at table row 3. Only the length of rows
  // bounds the loop, so both lists must grow together.
  const int indices[] = {0, 3, 6, 7, 8, 9, 10, 19, 20, 24, 28, 31, 32, 33, 34, 37, 61};
  for (size_t i = 0; i < std::size(rows); ++i) {
    const ScriptHostEntry& e = rules_host_table[indices[i]];
    SCOPED_TRACE(rows[i].name);
    EXPECT_STREQ(e.name, rows[i].name);
    EXPECT_EQ(e.kind, rows[i].kind);
    // Kind 2 rows keep their address in the float pointer, while kinds 1 and 4 both use the int
    // pointer.
    const void* address = e.kind == 2 ? static_cast<const void*>(e.float_address) : e.int_address;
    EXPECT_EQ(address, rows[i].address);
    if (e.kind == 4) {
      EXPECT_EQ(e.element_count, rows[i].count);
    }
  }
  // A walk over the table stops at the first end row, so a -1 among the variables would hide the
  // rows behind it.
  for (int r = 0; r < RULES_HOST_VARIABLE_ROWS; ++r) EXPECT_NE(rules_host_table[r].kind, -1) << r;
  EXPECT_EQ(rules_host_table[RULES_HOST_VARIABLE_ROWS].kind, -1);
  EXPECT_EQ(rules_host_table[RULES_HOST_VARIABLE_ROWS + 1 + RULES_HOST_BUILTIN_ROWS].kind, -1);
}

TEST(RulesHostTable, BuiltinPrototypesInOrder) {
  const char* prototypes[] = {
      "int TESTE_LOCK_LIGHT(int n,float x,float y)", "int TESTE_CIBLES(int n,float x,float y)",
      "int TESTE_LIGHTS(int n,float x,float y)",     "int SET_LOCK_LIGHT(int n)",
      "int TESTE_LOCK(int n,float x,float y)",       "int RAND(int rnd)",
      "int MSG(int wait,int value,char *name)",      "int ENDMSG(int wait,int value,char *name)"};
  for (int i = 0; i < RULES_HOST_BUILTIN_ROWS; ++i) {
    // The extra 1 steps over the end row that closes the variables.
    const ScriptHostEntry& e = rules_host_table[RULES_HOST_VARIABLE_ROWS + 1 + i];
    EXPECT_EQ(e.kind, 5);
    EXPECT_STREQ(e.name, prototypes[i]);
    EXPECT_NE(e.int_callback, nullptr);
  }
}

TEST(RulesHostTable, CollisionBumperAliasSharesStorage) {
  EXPECT_STREQ(rules_host_table[36].name, "COLLISION_AVEC_BUMPER");
  EXPECT_EQ(rules_host_table[36].int_address, rules_host_table[25].int_address);
  *rules_host_table[36].int_address = 7;
  EXPECT_EQ(rules_collisionbumper, 7);
  // The variable is global, so it is put back for the tests that follow.
  rules_collisionbumper = 0;
}

TEST(RulesHostTable, LockRowsPointAtElementFields) {
  const PlayfieldElement* locks[] = {&sim_lock2, &sim_lock1, &sim_lock3};
  const char* names[] = {"LOCK2", "LOCK1", "LOCK3"};
  const char* fields[] = {"x", "y", "x1", "y1", "x2", "y2"};
  for (int l = 0; l < 3; ++l) {
    const int32_t* addresses[] = {&locks[l]->x,  &locks[l]->y,  &locks[l]->x1,
                                  &locks[l]->y1, &locks[l]->x2, &locks[l]->y2};
    for (int f = 0; f < 6; ++f) {
      // Six rows per lock from row 40, with LOCK2 first: l = 1 and f = 2 give row 48, LOCK1.x1.
      const ScriptHostEntry& e = rules_host_table[40 + 6 * l + f];
      EXPECT_EQ(std::string(e.name), std::string(names[l]) + "." + fields[f]);
      EXPECT_EQ(e.int_address, addresses[f]);
    }
  }
}

// Fixes the five leading fields at four bytes each, in the order in which the BALLE rows list
// them. Z is the one integer among floats, so its row has kind 1 where the others have kind 2.
TEST(RulesHostTable, BallRecordStartsWithTheBalleFields) {
  EXPECT_EQ(offsetof(BallRecord, x), 0u);
  EXPECT_EQ(offsetof(BallRecord, y), 4u);
  EXPECT_EQ(offsetof(BallRecord, z), 8u);
  EXPECT_EQ(offsetof(BallRecord, vx), 12u);
  EXPECT_EQ(offsetof(BallRecord, vy), 16u);
  const char* names[] = {"BALLE.x", "BALLE.y", "BALLE.Z", "BALLE.vx", "BALLE.vy"};
  const int kinds[] = {2, 2, 1, 2, 2};
  for (int i = 0; i < 5; ++i) {
    EXPECT_STREQ(rules_context_fields[i].name, names[i]);
    EXPECT_EQ(rules_context_fields[i].kind, kinds[i]);
  }
  EXPECT_EQ(rules_context_fields[5].kind, -1);
}

TEST(RulesHostTable, InstallPointsTheScriptLibraryAtTheTables) {
  rules_install_host_tables();
  EXPECT_EQ(scr_imports.rules_host_table, rules_host_table);
  EXPECT_EQ(scr_imports.rules_context_fields, rules_context_fields);
}
