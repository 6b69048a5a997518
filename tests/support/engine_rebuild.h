// The engine as a fresh program finds it, for tests that share one process: whatever device an
// earlier test left is shut down and the context is built again with its construction values.
#pragma once

#include <cstdint>

#include "engine/lib3d.h"
#include "platform/d3d9_hooks.h"

// The Direct3D layer's hooks reset and `backend` chosen, the engine's device shut down, its state
// reset and its context constructed again; returns the context.
EngineContext& test_engine_rebuild(D3D9BackendKind backend);
// The same, with the back buffer size that device creation will take.
EngineContext& test_engine_rebuild(D3D9BackendKind backend, int32_t width, int32_t height);
