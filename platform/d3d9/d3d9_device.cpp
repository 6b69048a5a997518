// The device's life: creation on the chosen backend, the back buffer and its automatic depth
// surface, device loss as Direct3D reports it (scripted by a test hook), Reset with its rule that
// no default-pool object may be alive, scenes, Clear, Present, render targets and the viewport.
#include "platform/d3d9/internal/d3d9_internal.h"
#include "platform/win32_window.h"

#include <cstdlib>
#include <cstring>
#include <new>

namespace {

// One D3D9Device carries all the state here: CreateDevice fills it, opens the backend and builds
// the swap chain, and the frame and target methods then change that state and set dirty bits. The
// coop field steers the rest: while it is not D3D9_COOP_OK, Present reports loss and a valid Clear
// succeeds without doing anything, until a Reset succeeds. Reset and the last Release share one
// way down, unbinding first and destroying the implicit surfaces after. The device itself ends
// when its own references are gone and its resource list is empty.
bool parameters_valid(const D3DPRESENT_PARAMETERS& p) {
  if (p.BackBufferFormat != D3DFMT_UNKNOWN && p.BackBufferFormat != D3DFMT_X8R8G8B8) return false;
  // A count of zero passes because complete_parameters raises it to one.
  if (p.BackBufferCount > 1 || p.MultiSampleType != D3DMULTISAMPLE_NONE) return false;
  if (p.BackBufferWidth > D3D9_MAX_TEXTURE_SIZE || p.BackBufferHeight > D3D9_MAX_TEXTURE_SIZE)
    return false;
  if (p.EnableAutoDepthStencil && !d3d9_depth_format_accepted(p.AutoDepthStencilFormat))
    return false;
  return true;
}

// Fills what Direct3D fills in: the display format and, when zero, the window's size (the
// client area of a real window, else the size the headless environment gives).
void complete_parameters(const D3D9Backend* backend, D3DPRESENT_PARAMETERS* p) {
  // D3DFMT_UNKNOWN passes parameters_valid, so the real format is written here and the caller can
  // read it back after a successful call.
  p->BackBufferFormat = D3DFMT_X8R8G8B8;
  if (p->BackBufferCount == 0) p->BackBufferCount = 1;
  if (p->BackBufferWidth == 0 || p->BackBufferHeight == 0) {
    UINT width, height;
    RECT client;
    // An empty client area, such as a minimised window has, falls through to the environment's
    // size, so no zero side is taken from the window.
    if (backend->kind == D3D9_BACKEND_WINDOW_GL && GetClientRect(p->hDeviceWindow, &client) &&
        client.right > 0 && client.bottom > 0) {
      width = static_cast<UINT>(client.right);
      height = static_cast<UINT>(client.bottom);
    } else {
      d3d9_window_size_from_environment(&width, &height);
    }
    // Each side is filled on its own: a request of 640 by 0 over an 800 by 600 client area becomes
    // 640 by 600.
    if (p->BackBufferWidth == 0) p->BackBufferWidth = width;
    if (p->BackBufferHeight == 0) p->BackBufferHeight = height;
  }
}

// Runs whenever the target changes, because a viewport kept from a larger target could reach
// outside the new one and break the bound that SetViewport enforces.
void set_full_viewport(D3D9Device* device, const D3D9Surface* target) {
  device->state.viewport = {0, 0, target->width, target->height, 0.0f, 1.0f};
  device->dirty |= D3D9_DIRTY_VIEWPORT;
}

// Back buffer and automatic depth, bound as the current target; defaults on top.
bool make_swap_chain(D3D9Device* device) {
  // A false return leaves a surface already made in the device's field, where the
  // destroy_swap_chain of Release or of a later Reset finds it.
  const D3DPRESENT_PARAMETERS& p = device->parameters;
  device->back_buffer = d3d9_make_implicit_surface(device, p.BackBufferWidth, p.BackBufferHeight,
                                                   D3DFMT_X8R8G8B8, false);
  if (!device->back_buffer) return false;
  if (p.EnableAutoDepthStencil) {
    device->auto_depth = d3d9_make_implicit_surface(device, p.BackBufferWidth, p.BackBufferHeight,
                                                    p.AutoDepthStencilFormat, true);
    if (!device->auto_depth) return false;
  }
  d3d9_set_default_states(device);
  device->state.render_target = device->back_buffer;
  d3d9_bind(device->back_buffer);
  device->state.depth_stencil = device->auto_depth;
  d3d9_bind(device->auto_depth);
  set_full_viewport(device, device->back_buffer);
  return true;
}

// The fields are cleared before the surfaces go, so nothing that runs during destruction can reach
// them through the device. Callers unbind first, since the state may still point at these
// surfaces. Either one may be null, when no automatic depth was asked for or the swap chain was
// only half made.
void destroy_swap_chain(D3D9Device* device) {
  D3D9Surface* back = device->back_buffer;
  D3D9Surface* depth = device->auto_depth;
  device->back_buffer = nullptr;
  device->auto_depth = nullptr;
  if (depth) d3d9_destroy_implicit_surface(depth);
  if (back) d3d9_destroy_implicit_surface(back);
}

// Walks the device's resource list. An object whose refs are zero may still be listed, but the
// caller no longer holds it, so it does not block Reset.
bool default_pool_object_alive(D3D9Device* device) {
  for (D3D9Object* object = device->resources; object; object = object->next)
    if (object->pool == D3DPOOL_DEFAULT && object->refs > 0) return true;
  return false;
}

// The back buffer qualifies by its flag, whatever its usage bits say; another surface needs
// D3DUSAGE_RENDERTARGET, and a depth surface is refused even with it.
bool is_render_target(const D3D9Surface* surface) {
  return !surface->is_depth &&
         (surface->is_back_buffer || (surface->usage & D3DUSAGE_RENDERTARGET));
}

// Adds the reference that the caller must release, as Direct3D's getters do. With no surface, the
// caller gets null and D3DERR_NOTFOUND.
HRESULT hand_out(D3D9Surface* surface, IDirect3DSurface9** out) {
  *out = surface;
  if (!surface) return D3DERR_NOTFOUND;
  surface->AddRef();
  return D3D_OK;
}

}  // namespace

// ---- Creation and lifetime ----------------------------------------------------------------------
HRESULT IDirect3D9::CreateDevice(UINT adapter, D3DDEVTYPE type, HWND window, DWORD behaviour,
                                 D3DPRESENT_PARAMETERS* parameters, IDirect3DDevice9** out) {
  D3D9Direct3D* d3d = static_cast<D3D9Direct3D*>(this);
  // Tested on its own, because out is then cleared at once and every later failure leaves the
  // caller with null instead of an old pointer.
  if (!out) return D3DERR_INVALIDCALL;
  *out = nullptr;
  if (adapter >= GetAdapterCount() || (type != D3DDEVTYPE_HAL && type != D3DDEVTYPE_REF) ||
      !parameters || !parameters_valid(*parameters))
    return D3DERR_INVALIDCALL;
  // Asked after the argument checks, so a call with bad arguments does not use up a scheduled
  // failure.
  if (d3d9_take_device_failure()) return D3DERR_NOTAVAILABLE;

  D3D9Device* device = new (std::nothrow) D3D9Device();
  if (!device) return E_OUTOFMEMORY;
  device->refs = 1;
  device->d3d = d3d;
  device->backend = d3d->backend;
  device->type = type;
  device->behaviour = behaviour;
  // The device works on its own copy; the caller's structure receives the completed values only
  // when creation succeeds.
  device->parameters = *parameters;
  // A window in the parameters wins over the argument. This is settled before complete_parameters,
  // which may measure that window.
  if (!device->parameters.hDeviceWindow) device->parameters.hDeviceWindow = window;
  complete_parameters(device->backend, &device->parameters);
  // A failed open can simply delete the device, because it is not yet counted and holds no
  // reference on the Direct3D object.
  if (!device->backend->open(device)) {
    delete device;
    return D3DERR_NOTAVAILABLE;
  }
  // The count and the reference on d3d are taken before the swap chain is made, because the
  // Release on failure ends in d3d9_destroy_device_if_unused, which gives both back.
  d3d9_count_object(1);
  d3d->AddRef();
  if (!make_swap_chain(device)) {
    device->Release();
    return D3DERR_NOTAVAILABLE;
  }
  *parameters = device->parameters;
  *out = device;
  return D3D_OK;
}

ULONG IDirect3DDevice9::AddRef() { return ++d3d9_device(this)->refs; }

ULONG IDirect3DDevice9::Release() {
  D3D9Device* device = d3d9_device(this);
  // A device whose last reference is gone may live on for its resources; another Release must not
  // take the unsigned count below zero.
  if (device->refs == 0) return 0;
  ULONG left = --device->refs;
  if (left > 0) return left;
  // The caller is done with the device; resources it still holds keep the device alive.
  device->refs = 1;  // guards against ending the device while tearing down its swap chain
  // Bindings are dropped while the implicit surfaces still exist, since the render target and
  // depth bindings may be those surfaces.
  d3d9_unbind_all(device);
  destroy_swap_chain(device);
  // Must be zero again before the next call, which returns at once while refs is above zero.
  device->refs = 0;
  d3d9_destroy_device_if_unused(device);
  return 0;
}

// Does nothing while resources remain, so it has to be called again once the last of them leaves
// the list; otherwise the backend is never closed.
void d3d9_destroy_device_if_unused(D3D9Device* device) {
  if (device->refs > 0 || device->resources) return;
  device->backend->close(device);
  d3d9_free_shaders(device);
  // Copied out because the device is deleted first; the Release at the end may be the one that
  // destroys the Direct3D object.
  D3D9Direct3D* d3d = device->d3d;
  delete device;
  d3d9_count_object(-1);
  d3d->Release();
}

// ---- Loss and reset -----------------------------------------------------------------------------
void d3d9_hook_script_loss(IDirect3DDevice9* device, int lost_calls) {
  D3D9Device* d = d3d9_device(device);
  d->coop = D3D9_COOP_LOST;
  // With 2, TestCooperativeLevel answers D3DERR_DEVICELOST twice and D3DERR_DEVICENOTRESET on the
  // third call. With zero or less, the first call already answers D3DERR_DEVICENOTRESET.
  d->lost_calls_left = lost_calls > 0 ? lost_calls : 0;
}

// Polling is what moves the device from lost to not reset. Reset refuses while coop is
// D3D9_COOP_LOST, so a caller has to poll until the answer changes before it resets.
HRESULT IDirect3DDevice9::TestCooperativeLevel() {
  D3D9_LOG_CALL("TestCooperativeLevel()");
  D3D9Device* device = d3d9_device(this);
  if (device->coop == D3D9_COOP_LOST) {
    if (device->lost_calls_left > 0) {
      device->lost_calls_left--;
      return D3DERR_DEVICELOST;
    }
    device->coop = D3D9_COOP_NOT_RESET;
  }
  return device->coop == D3D9_COOP_NOT_RESET ? D3DERR_DEVICENOTRESET : D3D_OK;
}

HRESULT IDirect3DDevice9::Reset(D3DPRESENT_PARAMETERS* parameters) {
  D3D9_LOG_CALL("Reset()");
  D3D9Device* device = d3d9_device(this);
  if (device->coop == D3D9_COOP_LOST) return D3DERR_DEVICELOST;
  // Tested before anything is torn down, so bad parameters leave the swap chain and coop as they
  // were.
  if (!parameters || !parameters_valid(*parameters)) return D3DERR_INVALIDCALL;
  // As on Windows: a default-pool object the caller still holds makes the reset fail, and the
  // device then waits for a reset that succeeds.
  if (default_pool_object_alive(device)) {
    // This also takes a device that was working out of the OK state, so Present then reports loss
    // and draws are dropped.
    device->coop = D3D9_COOP_NOT_RESET;
    return D3DERR_INVALIDCALL;
  }
  device->refs++;  // the swap chain's teardown must not end the device
  d3d9_unbind_all(device);
  destroy_swap_chain(device);
  D3DPRESENT_PARAMETERS next = *parameters;
  // A null window keeps the earlier one, and this must come before complete_parameters, which may
  // need it for a zero size.
  if (!next.hDeviceWindow) next.hDeviceWindow = device->parameters.hDeviceWindow;
  complete_parameters(device->backend, &next);
  // Stored before make_swap_chain, which reads its sizes and formats from device->parameters.
  device->parameters = next;
  // This also puts the device states back to their defaults, so after a reset the caller has to
  // set its own again.
  bool made = make_swap_chain(device);
  device->refs--;
  // The old swap chain is already gone, so the device cannot go on as before; it waits for another
  // Reset, and the caller's parameters are left unchanged.
  if (!made) {
    device->coop = D3D9_COOP_NOT_RESET;
    return D3DERR_INVALIDCALL;
  }
  *parameters = device->parameters;
  device->coop = D3D9_COOP_OK;
  return D3D_OK;
}

// ---- Frame --------------------------------------------------------------------------------------
HRESULT IDirect3DDevice9::BeginScene() {
  D3D9_LOG_CALL("BeginScene()");
  D3D9Device* device = d3d9_device(this);
  // Scenes do not nest: a second BeginScene fails and leaves the first scene open.
  if (device->state.in_scene) return D3DERR_INVALIDCALL;
  device->state.in_scene = true;
  return D3D_OK;
}

HRESULT IDirect3DDevice9::EndScene() {
  D3D9_LOG_CALL("EndScene()");
  D3D9Device* device = d3d9_device(this);
  if (!device->state.in_scene) return D3DERR_INVALIDCALL;
  device->state.in_scene = false;
  return D3D_OK;
}

HRESULT IDirect3DDevice9::Present(const RECT*, const RECT*, HWND, const void*) {
  D3D9_LOG_CALL("Present()");
  D3D9Device* device = d3d9_device(this);
  // Lost and not reset give the same answer here; TestCooperativeLevel is what tells them apart.
  if (device->coop != D3D9_COOP_OK) return D3DERR_DEVICELOST;
  return device->backend->present(device);
}

HRESULT IDirect3DDevice9::Clear(DWORD count, const RECT* rects, DWORD flags, D3DCOLOR colour,
                                float z, DWORD stencil) {
  D3D9_LOG_CALL("Clear(0x%X, 0x%08X, %g, %u)", flags, colour, z, stencil);
  D3D9Device* device = d3d9_device(this);
  const D3D9DeviceState& state = device->state;
  if (count != 0 || rects) return D3DERR_INVALIDCALL;  // only whole-viewport clears are made
  if (flags == 0 || (flags & ~(D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER | D3DCLEAR_STENCIL)) != 0)
    return D3DERR_INVALIDCALL;
  const D3D9Surface* depth = state.depth_stencil ? d3d9_surface(state.depth_stencil) : nullptr;
  if ((flags & (D3DCLEAR_ZBUFFER | D3DCLEAR_STENCIL)) && !depth) return D3DERR_INVALIDCALL;
  // Here depth cannot be null, because the line above has refused a stencil clear without a depth
  // surface.
  if ((flags & D3DCLEAR_STENCIL) && depth->format != D3DFMT_D24S8) return D3DERR_INVALIDCALL;
  // Comes after the argument checks, so a wrong call fails on a lost device as well.
  if (device->coop != D3D9_COOP_OK) return D3D_OK;  // a lost device drops the work
  if (z < 0.0f) z = 0.0f;
  if (z > 1.0f) z = 1.0f;
  device->backend->clear(device, flags, colour, z, stencil);
  return D3D_OK;
}

// ---- Targets and viewport -----------------------------------------------------------------------
HRESULT IDirect3DDevice9::GetBackBuffer(UINT swap_chain, UINT index, D3DBACKBUFFER_TYPE type,
                                        IDirect3DSurface9** out) {
  D3D9_LOG_CALL("GetBackBuffer()");
  D3D9Device* device = d3d9_device(this);
  if (!out) return D3DERR_INVALIDCALL;
  *out = nullptr;
  // There is one swap chain with one back buffer, as parameters_valid caps the count at 1, so only
  // index 0 of each exists.
  if (swap_chain != 0 || index != 0 || type != D3DBACKBUFFER_TYPE_MONO) return D3DERR_INVALIDCALL;
  return hand_out(device->back_buffer, out);
}

HRESULT IDirect3DDevice9::GetRenderTarget(DWORD index, IDirect3DSurface9** out) {
  D3D9_LOG_CALL("GetRenderTarget(%u)", index);
  D3D9Device* device = d3d9_device(this);
  if (!out) return D3DERR_INVALIDCALL;
  *out = nullptr;
  if (index != 0) return D3DERR_INVALIDCALL;
  return hand_out(d3d9_surface(device->state.render_target), out);
}

HRESULT IDirect3DDevice9::SetRenderTarget(DWORD index, IDirect3DSurface9* surface) {
  D3D9_LOG_CALL("SetRenderTarget(%s)", d3d9_surface_role(surface));
  D3D9Device* device = d3d9_device(this);
  // Null is refused here, while SetDepthStencilSurface takes it to mean no depth surface.
  if (index != 0 || !surface || !is_render_target(d3d9_surface(surface))) return D3DERR_INVALIDCALL;
  D3D9Surface* target = d3d9_surface(surface);
  IDirect3DSurface9* old = device->state.render_target;
  // The new owner is bound before the old one is unbound. If both are the same object, the other
  // order could drop its last binding and let it be destroyed while it is being set.
  d3d9_bind(d3d9_surface_owner(target));
  device->state.render_target = target;
  if (old) d3d9_unbind(d3d9_surface_owner(d3d9_surface(old)));
  // A new target gets a viewport over all of it, as Direct3D does.
  set_full_viewport(device, target);
  device->dirty |= D3D9_DIRTY_TARGET;
  return D3D_OK;
}

HRESULT IDirect3DDevice9::GetDepthStencilSurface(IDirect3DSurface9** out) {
  D3D9_LOG_CALL("GetDepthStencilSurface()");
  D3D9Device* device = d3d9_device(this);
  if (!out) return D3DERR_INVALIDCALL;
  return hand_out(d3d9_surface(device->state.depth_stencil), out);
}

HRESULT IDirect3DDevice9::SetDepthStencilSurface(IDirect3DSurface9* surface) {
  D3D9_LOG_CALL("SetDepthStencilSurface(%s)", d3d9_surface_role(surface));
  D3D9Device* device = d3d9_device(this);
  if (surface && !d3d9_surface(surface)->is_depth) return D3DERR_INVALIDCALL;
  IDirect3DSurface9* old = device->state.depth_stencil;
  // Setting the same surface again marks nothing dirty. SetRenderTarget has no such shortcut,
  // since it also puts the viewport back to full size.
  if (old == surface) return D3D_OK;
  if (surface) d3d9_bind(d3d9_surface(surface));
  device->state.depth_stencil = surface;
  if (old) d3d9_unbind(d3d9_surface(old));
  device->dirty |= D3D9_DIRTY_TARGET;
  return D3D_OK;
}

HRESULT IDirect3DDevice9::SetViewport(const D3DVIEWPORT9* viewport) {
  // The log line reads the viewport's fields, so it is written only for a non-null pointer.
  if (viewport)
    D3D9_LOG_CALL("SetViewport(%u, %u, %u, %u)", viewport->X, viewport->Y, viewport->Width,
                  viewport->Height);
  D3D9Device* device = d3d9_device(this);
  if (!viewport) return D3DERR_INVALIDCALL;
  const D3D9Surface* target = d3d9_surface(device->state.render_target);
  const D3DVIEWPORT9& v = *viewport;
  // On a target 640 wide, X 600 with Width 40 passes and Width 41 fails. The depth test is a
  // negated whole so that a NaN, for which each comparison is false, is refused too.
  if (v.Width == 0 || v.Height == 0 || v.X + v.Width > target->width ||
      v.Y + v.Height > target->height || !(v.MinZ >= 0.0f && v.MinZ <= v.MaxZ && v.MaxZ <= 1.0f))
    return D3DERR_INVALIDCALL;
  device->state.viewport = v;
  device->dirty |= D3D9_DIRTY_VIEWPORT;
  return D3D_OK;
}

HRESULT IDirect3DDevice9::GetViewport(D3DVIEWPORT9* viewport) {
  D3D9Device* device = d3d9_device(this);
  if (!viewport) return D3DERR_INVALIDCALL;
  *viewport = device->state.viewport;
  return D3D_OK;
}
