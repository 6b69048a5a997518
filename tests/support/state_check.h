// Holds a library's state section to its reset: the section's bytes are copied when the test
// program starts, and after every test the library's <prefix>_reset_state() runs and the section
// must equal that copy byte for byte. A test binary joins with one line at namespace scope:
//   VELLORAN_STATE_CHECK(sim);
// Under ctest each test runs in a process of its own, so every test's leftovers are checked.
#pragma once

namespace state_check {

struct Section {
  const char* prefix;
  const unsigned char* begin;  // __start_velloran_state_<prefix>
  const unsigned char* end;    // __stop_velloran_state_<prefix>
  void (*reset)();
};

// Registers the section with the check's test listener; returns true so that it can start a
// namespace-scope constant.
bool add(const Section& section);

}  // namespace state_check

#define VELLORAN_STATE_CHECK(prefix)                                                              \
  extern "C" unsigned char __start_velloran_state_##prefix[];                                     \
  extern "C" unsigned char __stop_velloran_state_##prefix[];                                      \
  void prefix##_reset_state();                                                                    \
  [[maybe_unused]] static const bool velloran_state_checked_##prefix =                            \
      state_check::add({#prefix, __start_velloran_state_##prefix, __stop_velloran_state_##prefix, \
                        &prefix##_reset_state})
