// Every test of the engine ends with lib3d_reset_state, which must bring the whole state section
// back to its bytes at start-up, when the context is not yet built.
#include "tests/support/state_check.h"

VELLORAN_STATE_CHECK(lib3d);
