// The matrix record's constructor, which only the geometry library calls.
#pragma once

#include "geometry/geometry.h"

void mat_construct(Matrix4x4& m);
