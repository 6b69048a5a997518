// The null backend: every state and resource lives in the device layer's CPU copies and no pixel
// is drawn. Clear still fills the colour of the current target, so that back-buffer reads and
// screenshots can be tested without a GPU.
#include "platform/d3d9/internal/d3d9_internal.h"

#include <algorithm>
#include <cstring>

namespace {

bool open_null(D3D9Device*) { return true; }
void close_null(D3D9Device*) {}
bool create_texture_null(D3D9Texture*) { return true; }
void upload_texture_null(D3D9Texture*, UINT, const RECT&) {}
bool create_surface_null(D3D9Surface*) { return true; }
bool create_buffer_null(D3D9Buffer*) { return true; }
void upload_buffer_null(D3D9Buffer*, UINT, UINT) {}
void destroy_null(D3D9Object*) {}
void draw_null(D3D9Device*, const D3D9Draw&) {}
void read_back_null(D3D9Surface*, const RECT&) {}
HRESULT present_null(D3D9Device*) { return D3D_OK; }

// Fills the first row pixel by pixel doubling what is already written, then copies that row down:
// a handful of memcpy calls a row instead of one a pixel, which matters at every frame's clears.
void clear_null(D3D9Device* device, DWORD flags, D3DCOLOR colour, float, DWORD) {
  if (!(flags & D3DCLEAR_TARGET)) return;
  D3D9Surface* target = d3d9_surface(device->state.render_target);
  if (!target->pixels) return;
  const D3DVIEWPORT9& v = device->state.viewport;
  if (v.Width == 0 || v.Height == 0) return;
  const size_t row_bytes = static_cast<size_t>(v.Width) * 4;
  uint8_t* first = target->pixels + static_cast<size_t>(v.Y) * target->pitch + v.X * 4;
  memcpy(first, &colour, 4);
  for (size_t filled = 4; filled < row_bytes; filled *= 2)
    memcpy(first + filled, first, std::min(filled, row_bytes - filled));
  for (DWORD y = 1; y < v.Height; y++) memcpy(first + y * target->pitch, first, row_bytes);
}

}  // namespace

const D3D9Backend d3d9_null_backend = {
    D3D9_BACKEND_NULL,   open_null,           close_null,         create_texture_null,
    upload_texture_null, create_surface_null, create_buffer_null, upload_buffer_null,
    destroy_null,        clear_null,          draw_null,          read_back_null,
    present_null,
};
