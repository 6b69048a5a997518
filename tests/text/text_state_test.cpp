// Every test of the text routines ends with txt_reset_state, which must bring their whole state
// section back to its bytes at start-up.
#include "tests/support/state_check.h"

VELLORAN_STATE_CHECK(txt);
