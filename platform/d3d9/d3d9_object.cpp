// The Direct3D object: one adapter with an X8R8G8B8 display, the format and depth answers, the
// capabilities, device creation, and the test hooks that change those answers.
#include "platform/d3d9/internal/d3d9_internal.h"
#include "platform/system/internal/environment.h"
#include "platform/win32_window.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>

namespace {

// Answers what the adapter can do from one process-wide hooks record, and keeps the count of live
// objects and the call log beside it. The hook functions change the record, and d3d9_hooks_reset,
// which also runs at start-up, gives it its defaults. A Direct3D object picks its backend once, in
// Direct3DCreate9, while adapter count, formats and capabilities are read afresh at each question,
// so a hook changes them for existing objects too. The format queries and the exported acceptance
// functions share the same lists and refusals, so both give matching answers.
struct D3D9Hooks {
  D3D9BackendKind backend;
  int creations_until_failure;  // 0 = no failure scheduled
  // How many device creations are still to fail; d3d9_take_device_failure uses them up one by one.
  int device_failures;
  // Indexed by the format's numeric value. Formats of 256 and above, such as the four-character
  // codes, cannot be refused, and a request to do so is ignored.
  bool refused[256];
  UINT adapter_count;
  bool caps_overridden;
  // Read only while caps_overridden is true.
  D3DCAPS9 caps;
};

D3D9Hooks hooks = {};
// Moves only through d3d9_count_object, so it returns to an earlier value once everything counted
// since then is gone. d3d9_hooks_reset leaves it alone.
int live_objects = 0;
std::vector<std::string> call_log;

const DWORD TEXTURE_OP_CAPS =
    0x1u | 0x2u | 0x4u | 0x8u | 0x10u | 0x40u | 0x80u | 0x100u | 0x200u | D3DTEXOPCAPS_DOTPRODUCT3;

D3DCAPS9 default_caps() {
  // A field not set below reads as zero, so a caller that asks about another capability finds it
  // absent.
  D3DCAPS9 caps = {};
  caps.TextureOpCaps = TEXTURE_OP_CAPS;
  caps.MaxTextureWidth = D3D9_MAX_TEXTURE_SIZE;
  caps.MaxSimultaneousTextures = D3D9_STAGE_COUNT;
  caps.VertexShaderVersion = D3DVS_VERSION(1, 1);
  caps.PixelShaderVersion = D3DPS_VERSION(1, 4);
  // Every stencil operation, and both windings' operations at once: the GL backend sets the
  // front and back stencil state apart.
  caps.StencilCaps = D3DSTENCILCAPS_KEEP | D3DSTENCILCAPS_ZERO | D3DSTENCILCAPS_REPLACE |
                     D3DSTENCILCAPS_INCRSAT | D3DSTENCILCAPS_DECRSAT | D3DSTENCILCAPS_INVERT |
                     D3DSTENCILCAPS_INCR | D3DSTENCILCAPS_DECR | D3DSTENCILCAPS_TWOSIDED;
  return caps;
}

const D3D9Backend* backend_for(D3D9BackendKind kind) {
  // The environment's choice is turned into a concrete kind first, so the second switch needs no
  // case for it. In both, an unlisted value ends at the window backend.
  if (kind == D3D9_BACKEND_FROM_ENVIRONMENT) {
    switch (plat_env_video()) {
      case PLAT_VIDEO_HEADLESS: kind = D3D9_BACKEND_HEADLESS_GL; break;
      case PLAT_VIDEO_NULL: kind = D3D9_BACKEND_NULL; break;
      default: kind = D3D9_BACKEND_WINDOW_GL; break;
    }
  }
  switch (kind) {
    case D3D9_BACKEND_NULL: return &d3d9_null_backend;
    case D3D9_BACKEND_HEADLESS_GL: return &d3d9_gl_headless_backend;
    default: return &d3d9_gl_window_backend;
  }
}

bool adapter_valid(UINT adapter) { return adapter < hooks.adapter_count; }
bool device_type_valid(D3DDEVTYPE type) { return type == D3DDEVTYPE_HAL || type == D3DDEVTYPE_REF; }

bool texture_format_accepted(D3DFORMAT format) {
  // D3DFMT_R8G8B8 has a byte size but is not offered for textures, so it is ruled out by name.
  return d3d9_format_bytes(format) != 0 && format != D3DFMT_R8G8B8;
}
bool render_target_format_accepted(D3DFORMAT format) {
  return format == D3DFMT_A8R8G8B8 || format == D3DFMT_X8R8G8B8;
}
bool depth_format_accepted(D3DFORMAT format) {
  return format == D3DFMT_D24S8 || format == D3DFMT_D24X8 || format == D3DFMT_D16;
}

}  // namespace

// ---- Hooks --------------------------------------------------------------------------------------
bool d3d9_whole_draws = false;

void d3d9_hooks_reset() {
  hooks = {};
  // Clearing the record leaves zero adapters, and adapter_valid would then refuse every index.
  hooks.adapter_count = 1;
  // This also empties the call log, so a test has to read the log before it resets the hooks.
  d3d9_hook_log_calls(false);
  d3d9_whole_draws = false;
}

namespace {
// Has to stand below hooks and call_log: objects in one file are constructed in the order of their
// definitions, and the reset clears the log, which must exist by then.
struct HookInitialiser {
  HookInitialiser() { d3d9_hooks_reset(); }
} hook_initialiser;
}  // namespace

void d3d9_hook_select_backend(D3D9BackendKind kind) { hooks.backend = kind; }
void d3d9_hook_whole_draws(bool on) { d3d9_whole_draws = on; }
void d3d9_hook_fail_nth_creation(int n) { hooks.creations_until_failure = n > 0 ? n : 0; }
void d3d9_hook_fail_device_creation(int count) { hooks.device_failures = count; }
void d3d9_hook_refuse_format(D3DFORMAT format, bool refused) {
  if (format < 256) hooks.refused[format] = refused;
}
// The structure is copied, so the caller need not keep it; null brings default_caps back.
void d3d9_hook_override_caps(const D3DCAPS9* caps) {
  hooks.caps_overridden = caps != nullptr;
  if (caps) hooks.caps = *caps;
}

bool d3d9_format_refused(D3DFORMAT format) { return format < 256 && hooks.refused[format]; }

// Each call counts as one creation. With 3 scheduled, the first two calls return false, the third
// brings the count to 0 and returns true, and later ones return false until the hook is set again.
bool d3d9_creation_fails() {
  if (hooks.creations_until_failure == 0) return false;
  return --hooks.creations_until_failure == 0;
}

void d3d9_count_object(int delta) { live_objects += delta; }

// ---- Call log -----------------------------------------------------------------------------------
bool d3d9_call_logging = false;

// Switching logging off clears the log as well as switching it on, so it must be read before
// either.
void d3d9_hook_log_calls(bool on) {
  d3d9_call_logging = on;
  call_log.clear();
}

// Hands out the live list, not a copy, so later calls add to what the caller sees and a reset
// empties it.
const std::vector<std::string>& d3d9_call_log() { return call_log; }

void d3d9_call_log_note(const std::string& line) {
  if (d3d9_call_logging) call_log.push_back(line);
}

// Unlike d3d9_call_log_note, this does not look at d3d9_call_logging, so the caller has to test it
// first.
void d3d9_log_call(const char* format, ...) {
  char line[256];
  va_list arguments;
  va_start(arguments, format);
  // A longer line is cut to 255 characters and still ends with a terminator.
  vsnprintf(line, sizeof line, format, arguments);
  va_end(arguments);
  call_log.emplace_back(line);
}

const char* d3d9_surface_role(IDirect3DSurface9* surface) {
  if (!surface) return "null";
  const D3D9Surface* s = d3d9_surface(surface);
  if (s->is_back_buffer) return "back buffer";
  if (s->is_depth) return s->owned_by_device ? "auto depth" : "depth surface";
  return s->container ? "texture level" : "surface";
}
int d3d9_live_object_count() { return live_objects; }

// Zero means that the format is not in the list. texture_format_accepted relies on this to refuse
// depth formats, which have no size here.
UINT d3d9_format_bytes(D3DFORMAT format) {
  switch (format) {
    case D3DFMT_A8R8G8B8:
    case D3DFMT_X8R8G8B8: return 4;
    case D3DFMT_R8G8B8: return 3;
    case D3DFMT_R5G6B5:
    case D3DFMT_X1R5G5B5:
    case D3DFMT_A4R4G4B4: return 2;
    default: return 0;
  }
}

// The window size a headless or null device uses when the parameters give none.
void d3d9_window_size_from_environment(UINT* width, UINT* height) {
  int w = 0, h = 0;
  plat_env_window_size(&w, &h);
  *width = static_cast<UINT>(w);
  *height = static_cast<UINT>(h);
}

// ---- IDirect3D9 ---------------------------------------------------------------------------------
IDirect3D9* Direct3DCreate9(UINT sdk_version) {
  // A caller built for another SDK version gets null, as from Direct3D itself.
  if (sdk_version != D3D_SDK_VERSION) return nullptr;
  D3D9Direct3D* d3d = new (std::nothrow) D3D9Direct3D();
  if (!d3d) return nullptr;
  d3d->refs = 1;
  d3d->backend = backend_for(hooks.backend);
  d3d9_count_object(1);
  return d3d;
}

ULONG IDirect3D9::AddRef() { return ++static_cast<D3D9Direct3D*>(this)->refs; }

// A device holds a reference from its creation to its end, so the caller may release this object
// first and it stays alive for the device.
ULONG IDirect3D9::Release() {
  D3D9Direct3D* d3d = static_cast<D3D9Direct3D*>(this);
  ULONG left = --d3d->refs;
  if (left == 0) {
    delete d3d;
    d3d9_count_object(-1);
  }
  return left;
}

UINT IDirect3D9::GetAdapterCount() { return hooks.adapter_count; }

HRESULT IDirect3D9::GetAdapterDisplayMode(UINT adapter, D3DDISPLAYMODE* mode) {
  if (!adapter_valid(adapter) || !mode) return D3DERR_INVALIDCALL;
  RECT desktop;
  const D3D9Backend* backend = static_cast<D3D9Direct3D*>(this)->backend;
  // A client rectangle starts at 0, 0, so its right and bottom are the width and height.
  if (backend->kind == D3D9_BACKEND_WINDOW_GL && GetClientRect(GetDesktopWindow(), &desktop)) {
    mode->Width = static_cast<UINT>(desktop.right);
    mode->Height = static_cast<UINT>(desktop.bottom);
  } else {
    d3d9_window_size_from_environment(&mode->Width, &mode->Height);
  }
  mode->RefreshRate = 60;
  mode->Format = D3DFMT_X8R8G8B8;
  return D3D_OK;
}

HRESULT IDirect3D9::CheckDeviceType(UINT adapter, D3DDEVTYPE type, D3DFORMAT display_format,
                                    D3DFORMAT back_buffer_format, BOOL) {
  if (!adapter_valid(adapter) || !device_type_valid(type)) return D3DERR_INVALIDCALL;
  if (display_format != D3DFMT_X8R8G8B8) return D3DERR_NOTAVAILABLE;
  // D3DFMT_UNKNOWN is accepted because parameters_valid accepts it too and creation then uses
  // D3DFMT_X8R8G8B8.
  if (back_buffer_format != D3DFMT_X8R8G8B8 && back_buffer_format != D3DFMT_UNKNOWN)
    return D3DERR_NOTAVAILABLE;
  return D3D_OK;
}

HRESULT IDirect3D9::CheckDeviceFormat(UINT adapter, D3DDEVTYPE type, D3DFORMAT adapter_format,
                                      DWORD usage, D3DRESOURCETYPE resource_type,
                                      D3DFORMAT check_format) {
  // A malformed question gets D3DERR_INVALIDCALL; a proper one whose answer is no gets
  // D3DERR_NOTAVAILABLE.
  if (!adapter_valid(adapter) || !device_type_valid(type)) return D3DERR_INVALIDCALL;
  if (adapter_format != D3DFMT_X8R8G8B8 || d3d9_format_refused(check_format))
    return D3DERR_NOTAVAILABLE;
  bool accepted = false;
  // Depth usage is tested first, so a request with both usage bits is judged as depth. The render
  // target case ignores resource_type and answers alike for surfaces and textures.
  if (usage & D3DUSAGE_DEPTHSTENCIL)
    accepted = resource_type == D3DRTYPE_SURFACE && depth_format_accepted(check_format);
  else if (usage & D3DUSAGE_RENDERTARGET)
    accepted = render_target_format_accepted(check_format);
  else
    accepted = resource_type == D3DRTYPE_TEXTURE && texture_format_accepted(check_format);
  return accepted ? D3D_OK : D3DERR_NOTAVAILABLE;
}

HRESULT IDirect3D9::CheckDepthStencilMatch(UINT adapter, D3DDEVTYPE type, D3DFORMAT adapter_format,
                                           D3DFORMAT render_target_format, D3DFORMAT depth_format) {
  if (!adapter_valid(adapter) || !device_type_valid(type)) return D3DERR_INVALIDCALL;
  if (adapter_format != D3DFMT_X8R8G8B8 || d3d9_format_refused(depth_format) ||
      d3d9_format_refused(render_target_format))
    return D3DERR_NOTAVAILABLE;
  // Any accepted target goes with any accepted depth format, so D3DFMT_D16 matches D3DFMT_A8R8G8B8
  // although their sizes differ.
  bool target_ok = render_target_format_accepted(render_target_format);
  return target_ok && depth_format_accepted(depth_format) ? D3D_OK : D3DERR_NOTAVAILABLE;
}

HRESULT IDirect3D9::GetDeviceCaps(UINT adapter, D3DDEVTYPE type, D3DCAPS9* caps) {
  if (!adapter_valid(adapter) || !device_type_valid(type) || !caps) return D3DERR_INVALIDCALL;
  *caps = hooks.caps_overridden ? hooks.caps : default_caps();
  return D3D_OK;
}

// Each call uses up one failure: after a hook count of 2, two creations fail here and the third
// goes on.
bool d3d9_take_device_failure() {
  if (hooks.device_failures <= 0) return false;
  hooks.device_failures--;
  return true;
}

// Adds the hook's refusals to the fixed list. parameters_valid asks this, so refusing a depth
// format makes CreateDevice and Reset fail when they request it as automatic depth.
bool d3d9_depth_format_accepted(D3DFORMAT format) {
  return depth_format_accepted(format) && !d3d9_format_refused(format);
}
bool d3d9_texture_format_accepted(D3DFORMAT format, bool render_target) {
  if (d3d9_format_refused(format)) return false;
  // The target list is the shorter one: D3DFMT_R5G6B5 passes as a plain texture and fails as a
  // render target.
  return render_target ? render_target_format_accepted(format) : texture_format_accepted(format);
}
