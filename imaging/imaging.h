// The public face of the picture library: decoded pictures and their loading by file kind, the
// PNG reader and writer, JPEG 2000 decoding, bitmap fonts and text rasterised with FreeType,
// composition scripts and their renderer, and the imports through which the fonts reach the
// engine (filled by the engine when its context starts). The DEFLATE codec under the PNG code is
// a library of its own (pack/deflate.h).
#pragma once

#include "imaging/comp_reader.h"
#include "imaging/comp_render.h"
#include "imaging/font_bitmap.h"
#include "imaging/font_raster.h"
#include "imaging/image.h"
#include "imaging/img_imports.h"
#include "imaging/jpeg2000.h"
#include "imaging/png.h"
