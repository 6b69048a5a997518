// The engine's ten built-in shadow-volume effects, as effect text for the effect runtime: vertex
// programs (vs.1.1) that extrude a shadow-volume buffer's quads away from a light and passes that
// count the volume's faces in the stencil buffer without writing colour or depth.
//
//   1  near-clamped, weighted by texture u     two-sided T0, two-pass T1, z-pass
//   2  as 1 without the weight
//   3  as 1, tweened between two streams       stencil signs reversed
//   4  as 3 without the weight
//   5  weighted, no near clamping              z-pass
//   6  as 5 without the weight
//   7  weighted, depth-fail                    two passes, counter-clockwise faces culled first
//   8  as 7 without the weight                 clockwise faces culled first
//   9  as 7, tweened
//  10  as 8, tweened
//
// Constants: c0 matWorld, c4 matViewProj, c8 matView, c12 matProjNearPlane, c16 Light, c17 Len,
// c18 ZNear, c19 Interpolant, c20 (0, 1, 0, 0). Effect n lives in the context's effect slot n-1.
#pragma once

#include <cstdint>
#include <string>

#include "engine/lib3d.h"

constexpr int32_t LIB3D_SHADOW_EFFECTS = 10;

// The text of effect n (1 to 10); empty for any other number.
const std::string& lib3d_shadow_effect_text(int32_t n);
// The texts by effect number, each put together when first asked for ([0] the empty one); a held
// string rather than a string in place, so that the reset gives back exactly the start bytes.
extern std::string* lib3d_shadow_effect_texts[LIB3D_SHADOW_EFFECTS + 1];
