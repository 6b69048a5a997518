// Every mutable global of the picture library, with its start value, and img_reset_state, which
// puts each back to it.
#include <ft2build.h>
#include FT_FREETYPE_H

#include <cstdlib>

#include "imaging/imaging.h"
#include "imaging/img_imports.h"
#include "imaging/internal/comp_reader.h"
#include "imaging/internal/comp_render.h"
#include "imaging/internal/png.h"
#include "platform/diagnostics.h"
#include "platform/library_state.h"

namespace {
const ImgImports img_default_imports = {plat_print};
}  // namespace

// ---- The composition reader (imaging.h, comp_reader.h) ------------------------------------------
VELLORAN_STATE(img) char comp_folder[512] = ".";
VELLORAN_STATE(img) char comp_title[64] = "Velloran";
VELLORAN_STATE(img) FT_LibraryRec_* comp_ft_library = nullptr;
VELLORAN_STATE(img) CompSparePixels comp_spare_pixels;
VELLORAN_STATE(img) CompSpareRecord comp_spare_record;

// ---- The composition renderer's target and scales (imaging.h, comp_render.h) --------------------
VELLORAN_STATE(img) int32_t comp_ref_width = 1280, comp_ref_height = 1024;
VELLORAN_STATE(img) int32_t comp_target_width = 1280, comp_target_height = 1024;
VELLORAN_STATE(img) float comp_scale_x = 1.0f, comp_scale_y = 1.0f;
VELLORAN_STATE(img) float comp_scale_x640 = 2.0f, comp_scale_y480 = 1024.0f / 480.0f;
VELLORAN_STATE(img) int32_t comp_text_map_width = 0, comp_text_map_height = 0;

// ---- The PNG checksum tables (png.h) ------------------------------------------------------------
VELLORAN_STATE(img) uint32_t img_crc_table[8][256];
VELLORAN_STATE(img) bool img_crc_table_ready = false;

// ---- What the library needs from above (img_imports.h) ------------------------------------------
VELLORAN_STATE(img) ImgImports img_imports = img_default_imports;

VELLORAN_STATE_START(img);

void img_reset_state() {
  // The library has no shutdown of its own: the handle is opened by the first script read and
  // lives until the program ends, so the reset, which a restart and the tests call after every
  // script is freed, is the one place that closes it; the next script read opens a new one.
  if (comp_ft_library) FT_Done_FreeType(comp_ft_library);
  // The spare blocks that the composition reader keeps for the next script.
  std::free(comp_spare_pixels.block);
  std::free(comp_spare_record.record.load());
  img_state_start.restore_all();
}
