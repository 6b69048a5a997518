// The frame cycle: begin (with lost-device recovery), clear, end, present, and screenshots of
// the back buffer.
#include <cstdio>
#include <cstdlib>

#include "engine/internal/lib3d_buffer_registry.h"
#include "engine/internal/lib3d_context.h"
#include "engine/internal/lib3d_device.h"
#include "engine/internal/lib3d_render_states.h"
#include "engine/internal/lib3d_render_textures.h"
#include "engine/internal/lib3d_texmgr.h"
#include "engine/internal/lib3d_transform.h"
#include "imaging/imaging.h"
#include "platform/files.h"
#include "platform/win32_time.h"

namespace {

// Raw ticks, not a time: differences of two readings have to be divided by lib3d_perf_frequency,
// as lib3d_present does.
int64_t read_counter() {
  LARGE_INTEGER value;
  QueryPerformanceCounter(&value);
  return value.QuadPart;
}

// Everything made in the default pool goes before Reset; the device refuses to reset otherwise.
// The effects hear of the loss before their buffers go and of the reset once the device is back.
void recover_device(EngineContext& c) {
  lib3d_builtin_effects_lost(c);
  lib3d_effects_lost(c.device);
  if (lib3d_hw_vertex_processing) lib3d_release_device_buffers(c.device);
  // The reference taken through GetBackBuffer would also keep Reset from succeeding. The pointer
  // stays null until the surface is fetched again, and lib3d_save_screenshot does nothing while it
  // is null.
  if (c.back_buffer) c.back_buffer->Release();
  c.back_buffer = nullptr;
  lib3d_release_render_textures(c);
  c.device->Reset(&c.present_parameters);
  lib3d_builtin_effects_reset(c);
  c.device->GetBackBuffer(0, 0, D3DBACKBUFFER_TYPE_MONO, &c.back_buffer);
  // Reset puts device states back to their defaults, which are lighting on and point filtering, so
  // these are set again.
  c.device->SetRenderState(D3DRS_LIGHTING, FALSE);
  c.device->SetSamplerState(0, D3DSAMP_MAGFILTER, D3DTEXF_LINEAR);
  c.device->SetSamplerState(0, D3DSAMP_MINFILTER, D3DTEXF_LINEAR);
  if (lib3d_hw_vertex_processing) lib3d_restore_device_buffers(c.device);
  lib3d_effects_reset(c.device);
  if (c.render_to_texture == 1) lib3d_remake_render_textures(c);
  lib3d_reapply_lights(c);
}

void restore_back_buffer(EngineContext& c) {
  // Direct3D sets the viewport to the whole surface when target 0 changes, so the saved viewport
  // has to be put back after the target. The saved references are released last and nulled, so
  // they are given up once only.
  c.render_target = LIB3D_TARGET_BACK_BUFFER;
  c.device->SetRenderTarget(0, c.saved_target);
  c.device->SetDepthStencilSurface(c.saved_depth);
  c.device->SetViewport(&c.saved_viewport);
  if (c.saved_target) c.saved_target->Release();
  if (c.saved_depth) c.saved_depth->Release();
  c.saved_target = c.saved_depth = nullptr;
}

bool file_exists(const char* path) {
  FILE* file = plat_fopen(path, "rb");
  if (!file) return false;
  std::fclose(file);
  return true;
}

// Back-buffer pixels to R, G, B; formats other than the three a windowed device uses give black.
void convert_pixel(D3DFORMAT format, const uint8_t* source, uint8_t* out) {
  // The 16-bit formats are stored low byte first. Their channels are shifted to the top of each
  // byte and the low bits stay zero: 0xFFFF in R5G6B5 gives 248, 252, 248.
  const uint16_t v = static_cast<uint16_t>(source[0] | source[1] << 8);
  switch (format) {
    case D3DFMT_X8R8G8B8:
    // In memory these pixels run blue, green, red, so the outer two swap. The fourth output byte
    // is not written in any case.
    case D3DFMT_A8R8G8B8: out[0] = source[2], out[1] = source[1], out[2] = source[0]; break;
    case D3DFMT_R5G6B5:
      out[0] = (v >> 8) & 0xF8, out[1] = (v >> 3) & 0xFC, out[2] = (v & 0x1F) << 3;
      break;
    case D3DFMT_X1R5G5B5:
      out[0] = (v >> 7) & 0xF8, out[1] = (v >> 2) & 0xF8, out[2] = (v & 0x1F) << 3;
      break;
    default: out[0] = out[1] = out[2] = 0; break;
  }
}

int bytes_per_pixel(D3DFORMAT format) {
  return format == D3DFMT_R5G6B5 || format == D3DFMT_X1R5G5B5 ? 2 : 4;
}

}  // namespace

void lib3d_clear(EngineContext& c) {
  // Clears to black and to the farthest depth, 1.0, within the current viewport.
  c.device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0, 1.0f, 0);
  // Stage 0 multiplies texture by vertex colour, in alpha too, so a white opaque vertex leaves the
  // texture as it is.
  c.device->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_TEXTURE);
  c.device->SetTextureStageState(0, D3DTSS_COLORARG2, D3DTA_DIFFUSE);
  c.device->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_MODULATE);
  c.device->SetTextureStageState(0, D3DTSS_ALPHAARG1, D3DTA_TEXTURE);
  c.device->SetTextureStageState(0, D3DTSS_ALPHAARG2, D3DTA_DIFFUSE);
  c.device->SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_MODULATE);
  c.device->SetTextureStageState(1, D3DTSS_COLORARG1, D3DTA_TEXTURE);
  c.device->SetTextureStageState(1, D3DTSS_COLORARG2, D3DTA_CURRENT);
  // Disabling the colour operation ends blending after stage 0. The arguments are still set, so a
  // second texture needs only its operations switched on.
  c.device->SetTextureStageState(1, D3DTSS_COLOROP, D3DTOP_DISABLE);
  c.device->SetTextureStageState(1, D3DTSS_ALPHAOP, D3DTOP_DISABLE);
  c.device->SetTextureStageState(1, D3DTSS_ALPHAARG1, D3DTA_TEXTURE);
  c.device->SetTextureStageState(1, D3DTSS_ALPHAARG2, D3DTA_CURRENT);
}

void lib3d_clear_depth() {
  if (lib3d_context.device) lib3d_context.device->Clear(0, nullptr, D3DCLEAR_ZBUFFER, 0, 1.0f, 0);
}

// True means a scene is open and needs lib3d_end_frame. False means nothing may be drawn this
// frame, which includes the frame in which the device was recovered.
bool lib3d_begin_frame(EngineContext& c) {
  lib3d_frame_counter = read_counter();
  c.frames_per_second = 60.0f;
  if (!c.device) return false;
  const HRESULT level = c.device->TestCooperativeLevel();
  if (level == D3D_OK) {
    c.device->BeginScene();
    return true;
  }
  // A device that is still lost cannot be reset yet, so that case only returns false and is tested
  // again next frame.
  if (level == D3DERR_DEVICENOTRESET) recover_device(c);
  return false;
}

void lib3d_end_frame(EngineContext& c) {
  // Restoring is tied to the target mark because the saved surfaces are null once they have been
  // restored.
  if (c.render_target != LIB3D_TARGET_BACK_BUFFER) restore_back_buffer(c);
  lib3d_texmgr_flush_dirty(c.textures);
  lib3d_texmgr_flush_dirty(c.textures_second);
  c.device->EndScene();
}

// The interval runs from lib3d_begin_frame through Present, including any wait for the display. At
// 10,000,000 ticks a second, 166,667 ticks are about 16.67 ms, or 60 frames a second.
void lib3d_present(EngineContext& c) {
  c.device->Present(nullptr, nullptr, nullptr, nullptr);
  const int64_t now = read_counter();
  const double milliseconds =
      static_cast<double>((now - lib3d_frame_counter) * 1000) /
      static_cast<double>(lib3d_perf_frequency > 0 ? lib3d_perf_frequency : 1);
  lib3d_frame_counter = now;
  // With no measurable time the 60 set by lib3d_begin_frame stands, which avoids a division by
  // zero.
  if (milliseconds > 0.0) c.frames_per_second = static_cast<float>(1000.0 / milliseconds);
}

// Pads the number to four digits: 7 gives 0007 and 42 gives 0042, while 12345 keeps its five
// digits.
void lib3d_screenshot_name(char* out, size_t size, const char* prefix, int32_t n) {
  const char* format = n < 10     ? "%s000%d.png"
                       : n < 100  ? "%s00%d.png"
                       : n < 1000 ? "%s0%d.png"
                                  : "%s%d.png";
  std::snprintf(out, size, format, prefix, n);
}

void lib3d_save_screenshot(EngineContext& c, const char* prefix) {
  if (!c.back_buffer || c.width <= 0 || c.height <= 0) return;
  D3DLOCKED_RECT locked;
  if (c.back_buffer->LockRect(&locked, nullptr, D3DLOCK_READONLY) != D3D_OK) return;
  const size_t pixels = static_cast<size_t>(c.width) * static_cast<size_t>(c.height);
  ImageRecord picture = {};
  // If this allocation fails, the copy loop and the writing are skipped, but the surface is still
  // unlocked.
  picture.pixels = static_cast<uint8_t*>(std::calloc(pixels, 4));
  picture.width = c.width;
  picture.height = c.height;
  const int step = bytes_per_pixel(c.display_format);
  for (int32_t y = 0; picture.pixels && y < c.height; ++y) {
    // Rows are stepped by Pitch, which may be larger than width times pixel size.
    const uint8_t* row = static_cast<const uint8_t*>(locked.pBits) + y * locked.Pitch;
    for (int32_t x = 0; x < c.width; ++x) {
      convert_pixel(c.display_format, row + x * step,
                    picture.pixels + (static_cast<size_t>(y) * c.width + x) * 4);
    }
  }
  c.back_buffer->UnlockRect();
  char name[1024];
  int32_t n = 0;
  // Takes the lowest free number, so a gap is filled: with 0000 and 0002 present, the picture
  // becomes 0001.
  for (;; ++n) {
    lib3d_screenshot_name(name, sizeof name, prefix, n);
    if (!file_exists(name)) break;
  }
  if (picture.pixels) img_write_png(name, &picture);
  std::free(picture.pixels);
}
