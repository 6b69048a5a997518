// Every test of the bitmap fonts ends with font_reset_state, which must bring the whole state
// section back to its bytes at start-up.
#include "tests/support/state_check.h"

VELLORAN_STATE_CHECK(font);
