// Textures, surfaces, vertex and index buffers: creation with Direct3D's validation, reference
// counting (the caller's references and the device's bindings), and locking on CPU copies whose
// changed ranges the backend uploads (buffers at Unlock, textures at the next draw using them).
#include "platform/d3d9/internal/d3d9_internal.h"

#include <cstdlib>
#include <cstring>
#include <new>

namespace {

// Shared by init_object and GetSurfaceLevel, so serials are handed out in order of creation across
// every device. The count starts at 1, so 0 is not given to an object made here.
uint64_t next_serial = 1;

// Frees the CPU copy and the surface object of each level. A level's surface borrows the level's
// pixels, so it is deleted without freeing its own pixel pointer; levels nobody asked a surface
// for hold null, which delete accepts. It trusts texture->levels to count only the levels that
// were really filled.
void free_texture_storage(D3D9Texture* texture) {
  for (UINT i = 0; i < texture->levels; i++) {
    free(texture->level[i].pixels);
    delete texture->level[i].surface;
  }
}

// Level pitch: padded past the row so that callers that ignore the pitch are caught.
INT padded_pitch(UINT width, UINT bytes) { return static_cast<INT>((width + 4) * bytes); }

// Counts the levels down to 1x1 by halving the larger side: 256x64 takes eight halvings and gives
// 9, while 5x3 goes 5, 2, 1 and gives 3.
UINT full_chain_levels(UINT width, UINT height) {
  UINT size = width > height ? width : height;
  UINT levels = 1;
  while (size > 1) {
    size >>= 1;
    levels++;
  }
  return levels;
}

// Right and bottom are exclusive, so a rectangle may end exactly at width or height, and an empty
// or inverted one is refused. The sign and order checks come first: they prove right and bottom
// positive before the casts, which would turn a negative number into a huge one.
bool rect_inside(const RECT& rect, UINT width, UINT height) {
  return rect.left >= 0 && rect.top >= 0 && rect.left < rect.right && rect.top < rect.bottom &&
         static_cast<UINT>(rect.right) <= width && static_cast<UINT>(rect.bottom) <= height;
}

// Grows the stored rectangle to the smallest one covering both. {0,0,4,4} joined with {8,8,12,12}
// becomes {0,0,12,12}, so the untouched area between them counts as changed too. While the flag is
// false the old contents of the target are ignored.
void union_rect(RECT* into, bool* has, const RECT& add) {
  if (!*has) {
    *into = add;
    *has = true;
    return;
  }
  if (add.left < into->left) into->left = add.left;
  if (add.top < into->top) into->top = add.top;
  if (add.right > into->right) into->right = add.right;
  if (add.bottom > into->bottom) into->bottom = add.bottom;
}

// Sets two flags together: the level's own, with its rectangle, and the texture's, which says that
// at least one level has changed. The rectangle must already be checked against the level's size.
void mark_level_dirty(D3D9Texture* texture, UINT level, const RECT& rect) {
  D3D9TextureLevel& l = texture->level[level];
  union_rect(&l.dirty_rect, &l.dirty, rect);
  texture->dirty = true;
}

// Gives a new object its one caller reference. The device pointer and the list links are left for
// d3d9_link_object to fill.
void init_object(D3D9Object* object, D3D9ObjectKind kind, D3DPOOL pool, DWORD usage) {
  object->kind = kind;
  object->refs = 1;
  object->pool = pool;
  object->usage = usage;
  object->serial = next_serial++;
}

// An unchecked downcast: the caller must already know from the kind that the object is a buffer.
D3D9Buffer* buffer_of(D3D9Object* object) { return static_cast<D3D9Buffer*>(object); }

// Drops one caller reference and returns how many are left. With none left the object is destroyed
// only if the device has no binding to it; otherwise d3d9_unbind destroys it when the last binding
// goes. A release at zero changes nothing and returns 0. The count is copied first because the
// object may be gone by the return.
ULONG release_object(D3D9Object* object) {
  if (object->refs == 0) return 0;
  ULONG left = --object->refs;
  if (left == 0 && object->binds == 0 && object->kind != D3D9_KIND_SURFACE) {
    d3d9_destroy_object(object);
  } else if (left == 0 && object->binds == 0) {
    // Surfaces the device made for itself stay alive with both counts at zero, so that they can be
    // handed out again; d3d9_destroy_implicit_surface ends them.
    D3D9Surface* surface = static_cast<D3D9Surface*>(object);
    if (!surface->owned_by_device) d3d9_destroy_object(object);
  }
  return left;
}

// Serves vertex and index buffers. Locks may nest: each returns a pointer straight into the CPU
// copy, while the buffer keeps one range covering all of them until the last unlock.
HRESULT lock_buffer(D3D9Buffer* buffer, UINT offset, UINT size, void** data, DWORD flags) {
  if (!data || offset > buffer->length) return D3DERR_INVALIDCALL;
  // Size 0 means everything from the offset on: in a buffer of 100 bytes, offset 40 gives 60. An
  // offset equal to the length passes and gives an empty lock.
  if (size == 0) size = buffer->length - offset;
  // Compared by subtraction because offset + size could wrap around; the offset check above keeps
  // the subtraction from going below zero.
  if (size > buffer->length - offset) return D3DERR_INVALIDCALL;
  // The outermost lock starts the range afresh and nested ones only widen it: locks of 0 to 16 and
  // 64 to 80 leave 0 to 80.
  if (buffer->lock_count == 0) {
    buffer->lock_begin = offset;
    buffer->lock_end = offset + size;
    buffer->lock_writes = false;
  } else {
    if (offset < buffer->lock_begin) buffer->lock_begin = offset;
    if (offset + size > buffer->lock_end) buffer->lock_end = offset + size;
  }
  // One writable lock is enough to have the whole merged range uploaded, even if the others were
  // read-only.
  if (!(flags & D3DLOCK_READONLY)) buffer->lock_writes = true;
  buffer->lock_count++;
  *data = buffer->data + offset;
  return D3D_OK;
}

// Only the unlock that brings the count back to zero uploads, so nested locks cost one transfer.
// Nothing is sent if every lock was read-only or the range is empty. An unlock without a lock is
// refused.
HRESULT unlock_buffer(D3D9Buffer* buffer) {
  if (buffer->lock_count == 0) return D3DERR_INVALIDCALL;
  if (--buffer->lock_count == 0 && buffer->lock_writes && buffer->lock_end > buffer->lock_begin)
    buffer->device->backend->upload_buffer(buffer, buffer->lock_begin, buffer->lock_end);
  return D3D_OK;
}

// Shared creation path of both buffer types: T is the concrete class, and kind must name the same
// class, since d3d9_destroy_object picks the type to delete by it. Once the output pointer has
// been checked, every failure leaves it null.
template <typename T>
HRESULT create_buffer(D3D9Device* device, D3D9ObjectKind kind, UINT length, DWORD usage, DWORD fvf,
                      D3DPOOL pool, T** out) {
  if (!out) return D3DERR_INVALIDCALL;
  *out = nullptr;
  if (length == 0 || (usage & ~(D3DUSAGE_WRITEONLY | D3DUSAGE_DYNAMIC)) != 0)
    return D3DERR_INVALIDCALL;
  if (pool != D3DPOOL_DEFAULT && pool != D3DPOOL_MANAGED) return D3DERR_INVALIDCALL;
  // Direct3D does not allow dynamic usage in the managed pool.
  if (pool == D3DPOOL_MANAGED && (usage & D3DUSAGE_DYNAMIC)) return D3DERR_INVALIDCALL;
  // Asked before anything is allocated, so this failure has nothing to undo.
  if (d3d9_creation_fails()) return D3DERR_OUTOFVIDEOMEMORY;
  T* buffer = new (std::nothrow) T();
  uint8_t* data = static_cast<uint8_t*>(calloc(length, 1));
  // Either allocation can fail alone. Both delete and free accept null, so one branch cleans up
  // after both cases.
  if (!buffer || !data) {
    delete buffer;
    free(data);
    return E_OUTOFMEMORY;
  }
  init_object(buffer, kind, pool, usage);
  buffer->length = length;
  buffer->fvf = fvf;
  buffer->data = data;
  // Linked before the backend is called, because the failure path goes through
  // d3d9_destroy_object, which unlinks the object and lowers the object count. The backend's
  // destroy is therefore also called for an object whose creation it has just refused.
  d3d9_link_object(device, buffer);
  if (!device->backend->create_buffer(buffer)) {
    d3d9_destroy_object(buffer);
    return D3DERR_OUTOFVIDEOMEMORY;
  }
  *out = buffer;
  return D3D_OK;
}

}  // namespace

// ---- Lifetime -----------------------------------------------------------------------------------
void d3d9_link_object(D3D9Device* device, D3D9Object* object) {
  // New objects go to the front of the device's doubly linked list. A null prev marks the head,
  // which is how d3d9_destroy_object knows when to move device->resources.
  object->device = device;
  object->prev = nullptr;
  object->next = device->resources;
  if (device->resources) device->resources->prev = object;
  device->resources = object;
  // Balanced by the -1 in d3d9_destroy_object, so each object must be linked exactly once.
  d3d9_count_object(1);
}

// Ends a linked object without looking at its reference or binding counts; callers decide that it
// is time. The device pointer is saved first because it is needed after the object has been
// deleted.
void d3d9_destroy_object(D3D9Object* object) {
  D3D9Device* device = object->device;
  // The backend goes first, while the object's fields and CPU data are still intact.
  device->backend->destroy(object);
  if (object->prev)
    object->prev->next = object->next;
  else
    device->resources = object->next;
  if (object->next) object->next->prev = object->prev;
  d3d9_count_object(-1);
  // Each case casts back to the class that was allocated before deleting it. Pixel and buffer data
  // came from calloc and so go to free.
  switch (object->kind) {
    case D3D9_KIND_TEXTURE: {
      D3D9Texture* texture = static_cast<D3D9Texture*>(object);
      free_texture_storage(texture);
      delete texture;
      break;
    }
    // Only surfaces that own their pixels belong here. Those made for texture levels borrow theirs
    // and are deleted by free_texture_storage.
    case D3D9_KIND_SURFACE: {
      D3D9Surface* surface = static_cast<D3D9Surface*>(object);
      free(surface->pixels);
      delete surface;
      break;
    }
    case D3D9_KIND_VERTEX_BUFFER:
      free(buffer_of(object)->data);
      delete static_cast<D3D9VertexBuffer*>(buffer_of(object));
      break;
    case D3D9_KIND_INDEX_BUFFER:
      free(buffer_of(object)->data);
      delete static_cast<D3D9IndexBuffer*>(buffer_of(object));
      break;
  }
  // Must stay last: it may end the device, whose list and backend the steps above still use.
  d3d9_destroy_device_if_unused(device);
}

// Bindings are counted apart from references, so setting an object on the device does not change
// what AddRef and Release return to the caller.
void d3d9_bind(D3D9Object* object) {
  if (object) object->binds++;
}

// The counterpart of release_object: whichever of the two counts reaches zero last destroys the
// object. With refs 0 and binds 1, an object the caller has already let go of is destroyed here.
void d3d9_unbind(D3D9Object* object) {
  if (!object || object->binds == 0) return;
  if (--object->binds == 0 && object->refs == 0) {
    // Surfaces owned by the device are kept here for the same reason as in release_object.
    bool keep =
        object->kind == D3D9_KIND_SURFACE && static_cast<D3D9Surface*>(object)->owned_by_device;
    if (!keep) d3d9_destroy_object(object);
  }
}

D3D9Object* d3d9_object_of_texture(IDirect3DBaseTexture9* texture) {
  return texture ? static_cast<D3D9Object*>(d3d9_texture(texture)) : nullptr;
}

// A texture level's surface has no life of its own: its references and bindings are counted on the
// texture containing it. Anything that binds, unbinds or counts a surface must go through here, or
// the texture could be destroyed while one of its levels is in use.
D3D9Object* d3d9_surface_owner(D3D9Surface* surface) {
  if (!surface) return nullptr;
  if (surface->container) return surface->container;
  return surface;
}

// Makes a back buffer or depth surface that belongs to the device. Returns null on any failure,
// with nothing left behind.
D3D9Surface* d3d9_make_implicit_surface(D3D9Device* device, UINT width, UINT height,
                                        D3DFORMAT format, bool depth) {
  D3D9Surface* surface = new (std::nothrow) D3D9Surface();
  if (!surface) return nullptr;
  init_object(surface, D3D9_KIND_SURFACE, D3DPOOL_DEFAULT,
              depth ? D3DUSAGE_DEPTHSTENCIL : D3DUSAGE_RENDERTARGET);
  // Takes back the reference init_object gave, since no caller holds one yet; owned_by_device is
  // what keeps the surface alive at zero.
  surface->refs = 0;
  surface->owned_by_device = true;
  surface->width = width;
  surface->height = height;
  surface->format = format;
  surface->is_depth = depth;
  surface->is_back_buffer = !depth;
  surface->lockable = !depth && (device->parameters.Flags & D3DPRESENTFLAG_LOCKABLE_BACKBUFFER);
  // Only a colour surface gets a CPU copy, at 4 bytes a pixel, for LockRect to read back into. A
  // width of 640 gives a pitch of (640 + 4) * 4 = 2576 bytes.
  if (!depth) {
    surface->pitch = padded_pitch(width, 4);
    surface->pixels =
        static_cast<uint8_t*>(calloc(static_cast<size_t>(surface->pitch) * height, 1));
    if (!surface->pixels) {
      // A plain delete, because the surface is not linked yet and d3d9_destroy_object would unlink
      // it from a list it is not in.
      delete surface;
      return nullptr;
    }
  }
  d3d9_link_object(device, surface);
  if (!device->backend->create_surface(surface)) {
    d3d9_destroy_object(surface);
    return nullptr;
  }
  return surface;
}

// Destroys the surface whatever its counts are, so the device's bindings to it must be dropped
// before: a later d3d9_unbind would touch freed memory.
void d3d9_destroy_implicit_surface(D3D9Surface* surface) {
  if (surface) d3d9_destroy_object(surface);
}

// ---- Creation -----------------------------------------------------------------------------------
HRESULT IDirect3DDevice9::CreateTexture(UINT width, UINT height, UINT levels, DWORD usage,
                                        D3DFORMAT format, D3DPOOL pool, IDirect3DTexture9** out,
                                        void*) {
  D3D9_LOG_CALL("CreateTexture(%u, %u, %u, 0x%X, %u, %u)", width, height, levels, usage, format,
                pool);
  D3D9Device* device = d3d9_device(this);
  // The output is cleared before the other checks, so the caller sees null after every later
  // failure.
  if (!out) return D3DERR_INVALIDCALL;
  *out = nullptr;
  bool render_target = (usage & D3DUSAGE_RENDERTARGET) != 0;
  if (width == 0 || height == 0 || width > D3D9_MAX_TEXTURE_SIZE ||
      height > D3D9_MAX_TEXTURE_SIZE || (usage & ~D3DUSAGE_RENDERTARGET) != 0)
    return D3DERR_INVALIDCALL;
  // Render targets live in the default pool and have one level; other textures are managed.
  if (render_target ? (pool != D3DPOOL_DEFAULT || levels > 1) : pool != D3DPOOL_MANAGED)
    return D3DERR_INVALIDCALL;
  if (!d3d9_texture_format_accepted(format, render_target)) return D3DERR_INVALIDCALL;
  // Levels 0 asks for the full chain, 9 for a 256x64 texture, but a render target gets just one.
  // The size limit checked above also bounds this count, and with it the index into
  // texture->level.
  UINT full = full_chain_levels(width, height);
  if (levels == 0) levels = render_target ? 1 : full;
  if (levels > full) return D3DERR_INVALIDCALL;
  if (d3d9_creation_fails()) return D3DERR_OUTOFVIDEOMEMORY;

  D3D9Texture* texture = new (std::nothrow) D3D9Texture();
  if (!texture) return E_OUTOFMEMORY;
  init_object(texture, D3D9_KIND_TEXTURE, pool, usage);
  texture->width = width;
  texture->height = height;
  texture->levels = levels;
  texture->format = format;
  UINT bytes = d3d9_format_bytes(format);
  for (UINT i = 0; i < levels; i++) {
    D3D9TextureLevel& level = texture->level[i];
    // The shorter side reaches zero before the chain ends and is held at 1: level 7 of a 256x64
    // texture is 2x1, since 64 >> 7 is 0.
    level.width = width >> i ? width >> i : 1;
    level.height = height >> i ? height >> i : 1;
    level.pitch = padded_pitch(level.width, bytes);
    level.pixels =
        static_cast<uint8_t*>(calloc(static_cast<size_t>(level.pitch) * level.height, 1));
    if (!level.pixels) {
      // Levels from i on have no pixels, so the count is cut to i before the shared cleanup walks
      // the array. The texture is not linked yet and is deleted directly.
      texture->levels = i;
      free_texture_storage(texture);
      delete texture;
      return E_OUTOFMEMORY;
    }
  }
  // From here on a failure must go through d3d9_destroy_object, which undoes the link and frees
  // the levels.
  d3d9_link_object(device, texture);
  if (!device->backend->create_texture(texture)) {
    d3d9_destroy_object(texture);
    return D3DERR_OUTOFVIDEOMEMORY;
  }
  *out = texture;
  return D3D_OK;
}

// Unlike the device's own depth surface, this one starts with a caller reference and is destroyed
// once released and unbound. It gets no CPU pixels and is not marked lockable. The multisample
// quality and discard arguments are ignored.
HRESULT IDirect3DDevice9::CreateDepthStencilSurface(UINT width, UINT height, D3DFORMAT format,
                                                    D3DMULTISAMPLE_TYPE multisample, DWORD, BOOL,
                                                    IDirect3DSurface9** out, void*) {
  D3D9_LOG_CALL("CreateDepthStencilSurface(%u, %u, %u)", width, height, format);
  D3D9Device* device = d3d9_device(this);
  if (!out) return D3DERR_INVALIDCALL;
  *out = nullptr;
  if (width == 0 || height == 0 || width > D3D9_MAX_TEXTURE_SIZE ||
      height > D3D9_MAX_TEXTURE_SIZE || multisample != D3DMULTISAMPLE_NONE ||
      !d3d9_depth_format_accepted(format))
    return D3DERR_INVALIDCALL;
  if (d3d9_creation_fails()) return D3DERR_OUTOFVIDEOMEMORY;
  D3D9Surface* surface = new (std::nothrow) D3D9Surface();
  if (!surface) return E_OUTOFMEMORY;
  init_object(surface, D3D9_KIND_SURFACE, D3DPOOL_DEFAULT, D3DUSAGE_DEPTHSTENCIL);
  surface->width = width;
  surface->height = height;
  surface->format = format;
  surface->is_depth = true;
  d3d9_link_object(device, surface);
  if (!device->backend->create_surface(surface)) {
    d3d9_destroy_object(surface);
    return D3DERR_OUTOFVIDEOMEMORY;
  }
  *out = surface;
  return D3D_OK;
}

HRESULT IDirect3DDevice9::CreateVertexBuffer(UINT length, DWORD usage, DWORD fvf, D3DPOOL pool,
                                             IDirect3DVertexBuffer9** out, void*) {
  D3D9_LOG_CALL("CreateVertexBuffer(%u, 0x%X, 0x%X, %u)", length, usage, fvf, pool);
  // A buffer that names a vertex format must have a supported one and room for at least one
  // vertex; format 0 skips both checks.
  if (fvf != 0 && (!d3d9_fvf_supported(fvf) || length < d3d9_fvf_stride(fvf))) {
    if (out) *out = nullptr;
    return D3DERR_INVALIDCALL;
  }
  D3D9VertexBuffer* buffer = nullptr;
  HRESULT result =
      create_buffer(d3d9_device(this), D3D9_KIND_VERTEX_BUFFER, length, usage, fvf, pool, &buffer);
  if (out) *out = buffer;
  return result;
}

HRESULT IDirect3DDevice9::CreateIndexBuffer(UINT length, DWORD usage, D3DFORMAT format,
                                            D3DPOOL pool, IDirect3DIndexBuffer9** out, void*) {
  D3D9_LOG_CALL("CreateIndexBuffer(%u, 0x%X, %u, %u)", length, usage, format, pool);
  // Only 32-bit indices are accepted, so 16-bit index data has to be widened before it is stored.
  if (format != D3DFMT_INDEX32) {
    if (out) *out = nullptr;
    return D3DERR_INVALIDCALL;
  }
  D3D9IndexBuffer* buffer = nullptr;
  HRESULT result =
      create_buffer(d3d9_device(this), D3D9_KIND_INDEX_BUFFER, length, usage, 0, pool, &buffer);
  if (out) *out = buffer;
  return result;
}

// ---- Textures -----------------------------------------------------------------------------------
ULONG IDirect3DBaseTexture9::AddRef() { return ++d3d9_texture(this)->refs; }
// References taken through GetSurfaceLevel count here too, so the texture outlives its own last
// reference while a level surface is still held.
ULONG IDirect3DBaseTexture9::Release() {
  D3D9_LOG_CALL("Texture::Release()");
  return release_object(d3d9_texture(this));
}

// Only managed textures can be locked, which rules out render targets. A level takes one lock at a
// time, but different levels may be locked together. The caller writes straight into the CPU copy.
HRESULT IDirect3DTexture9::LockRect(UINT index, D3DLOCKED_RECT* locked, const RECT* rect,
                                    DWORD flags) {
  D3D9Texture* texture = d3d9_texture(this);
  D3D9_LOG_CALL("Texture::LockRect(%u, 0x%X)", index, flags);
  if (!locked || index >= texture->levels || texture->pool != D3DPOOL_MANAGED)
    return D3DERR_INVALIDCALL;
  D3D9TextureLevel& level = texture->level[index];
  RECT whole = {0, 0, static_cast<LONG>(level.width), static_cast<LONG>(level.height)};
  RECT area = rect ? *rect : whole;
  if (level.locked || !rect_inside(area, level.width, level.height)) return D3DERR_INVALIDCALL;
  level.locked = true;
  // Kept because UnlockRect is told only the level, yet must know what area was locked and how.
  level.lock_rect = area;
  level.lock_flags = flags;
  UINT bytes = d3d9_format_bytes(texture->format);
  locked->Pitch = level.pitch;
  // Points at the area's first pixel. With 4 bytes a pixel, a 32-wide level has a pitch of 144, so
  // left 2 and top 3 give 3 * 144 + 2 * 4 = 440 bytes.
  locked->pBits = level.pixels + static_cast<size_t>(area.top) * level.pitch + area.left * bytes;
  return D3D_OK;
}

HRESULT IDirect3DTexture9::UnlockRect(UINT index) {
  D3D9_LOG_CALL("Texture::UnlockRect(%u)", index);
  D3D9Texture* texture = d3d9_texture(this);
  if (index >= texture->levels || !texture->level[index].locked) return D3DERR_INVALIDCALL;
  D3D9TextureLevel& level = texture->level[index];
  level.locked = false;
  // A lock that was read-only, or asked for no dirty update, leaves the dirty area alone. After
  // the latter the caller can report the changes through AddDirtyRect.
  if (!(level.lock_flags & (D3DLOCK_READONLY | D3DLOCK_NO_DIRTY_UPDATE)))
    mark_level_dirty(texture, index, level.lock_rect);
  return D3D_OK;
}

HRESULT IDirect3DTexture9::AddDirtyRect(const RECT* rect) {
  D3D9_LOG_CALL("Texture::AddDirtyRect()");
  D3D9Texture* texture = d3d9_texture(this);
  RECT area =
      rect ? *rect
           : RECT{0, 0, static_cast<LONG>(texture->width), static_cast<LONG>(texture->height)};
  if (!rect_inside(area, texture->width, texture->height)) return D3DERR_INVALIDCALL;
  // The region of level 0 and the matching region of every smaller level.
  for (UINT i = 0; i < texture->levels; i++) {
    const D3D9TextureLevel& level = texture->level[i];
    // Left and top round down, right and bottom round up, so that partly covered pixels are
    // included: columns 3 to 5 become 1 to 3 in level 1 and 0 to 2 in level 2.
    RECT scaled = {area.left >> i, area.top >> i, (area.right + (1 << i) - 1) >> i,
                   (area.bottom + (1 << i) - 1) >> i};
    // Rounding up can pass the edge of a level whose size was rounded down: a width of 5 gives 3
    // in level 1, which is only 2 wide.
    if (scaled.right > static_cast<LONG>(level.width)) scaled.right = level.width;
    if (scaled.bottom > static_cast<LONG>(level.height)) scaled.bottom = level.height;
    mark_level_dirty(texture, i, scaled);
  }
  return D3D_OK;
}

// The surface of a level is made at the first request and handed out again afterwards, so repeated
// calls return the same pointer.
HRESULT IDirect3DTexture9::GetSurfaceLevel(UINT index, IDirect3DSurface9** out) {
  D3D9_LOG_CALL("Texture::GetSurfaceLevel(%u)", index);
  D3D9Texture* texture = d3d9_texture(this);
  if (!out) return D3DERR_INVALIDCALL;
  *out = nullptr;
  if (index >= texture->levels) return D3DERR_INVALIDCALL;
  D3D9TextureLevel& level = texture->level[index];
  if (!level.surface) {
    // Filled by hand instead of through init_object and d3d9_link_object: it holds no reference of
    // its own, is not in the device's list and is not counted as an object. It is deleted together
    // with its texture.
    D3D9Surface* surface = new (std::nothrow) D3D9Surface();
    if (!surface) return E_OUTOFMEMORY;
    surface->kind = D3D9_KIND_SURFACE;
    surface->device = texture->device;
    surface->pool = texture->pool;
    surface->usage = texture->usage;
    surface->serial = next_serial++;
    surface->container = texture;
    surface->level = index;
    surface->width = level.width;
    surface->height = level.height;
    surface->format = texture->format;
    surface->pitch = level.pitch;
    level.surface = surface;
  }
  level.surface->pixels = level.pixels;
  // The caller's reference is put on the texture, matching IDirect3DSurface9::Release, which takes
  // it from there.
  texture->refs++;
  *out = level.surface;
  return D3D_OK;
}

// ---- Surfaces -----------------------------------------------------------------------------------
ULONG IDirect3DSurface9::AddRef() {
  // For a texture level the number returned is the texture's count, not one for this surface
  // alone.
  D3D9Surface* surface = d3d9_surface(this);
  return ++d3d9_surface_owner(surface)->refs;
}

// Releasing a level surface can destroy the whole texture and this surface with it, so nothing may
// use the surface afterwards.
ULONG IDirect3DSurface9::Release() {
  D3D9Surface* surface = d3d9_surface(this);
  D3D9_LOG_CALL("Surface::Release(%s)", d3d9_surface_role(this));
  return release_object(d3d9_surface_owner(surface));
}

HRESULT IDirect3DSurface9::LockRect(D3DLOCKED_RECT* locked, const RECT* rect, DWORD flags) {
  D3D9Surface* surface = d3d9_surface(this);
  // A texture level follows the texture's locking rules and shares its locked flag, so locking
  // through the surface and through the texture exclude each other.
  if (surface->container) return surface->container->LockRect(surface->level, locked, rect, flags);
  D3D9_LOG_CALL("Surface::LockRect(0x%X)", flags);
  // Only the lockable back buffer can be locked, and only to read it.
  if (!locked || !surface->lockable || surface->locked || !(flags & D3DLOCK_READONLY))
    return D3DERR_INVALIDCALL;
  RECT whole = {0, 0, static_cast<LONG>(surface->width), static_cast<LONG>(surface->height)};
  RECT area = rect ? *rect : whole;
  if (!rect_inside(area, surface->width, surface->height)) return D3DERR_INVALIDCALL;
  // Comes after every check, so a refused call costs no read back, and before the pointer is
  // returned, so the caller finds the area filled in.
  surface->device->backend->read_back(surface, area);
  surface->locked = true;
  locked->Pitch = surface->pitch;
  locked->pBits = surface->pixels + static_cast<size_t>(area.top) * surface->pitch + area.left * 4;
  return D3D_OK;
}

HRESULT IDirect3DSurface9::UnlockRect() {
  D3D9Surface* surface = d3d9_surface(this);
  if (surface->container) return surface->container->UnlockRect(surface->level);
  D3D9_LOG_CALL("Surface::UnlockRect()");
  if (!surface->locked) return D3DERR_INVALIDCALL;
  // Nothing is marked for upload, since this kind of surface can only be locked for reading.
  surface->locked = false;
  return D3D_OK;
}

// ---- Buffers ------------------------------------------------------------------------------------
ULONG IDirect3DVertexBuffer9::AddRef() { return ++d3d9_vertex_buffer(this)->refs; }
// A buffer still set on the device survives its last release until it is replaced or unbound.
ULONG IDirect3DVertexBuffer9::Release() {
  D3D9_LOG_CALL("VertexBuffer::Release()");
  return release_object(d3d9_vertex_buffer(this));
}
HRESULT IDirect3DVertexBuffer9::Lock(UINT offset, UINT size, void** data, DWORD flags) {
  D3D9_LOG_CALL("VertexBuffer::Lock(%u, %u, 0x%X)", offset, size, flags);
  return lock_buffer(d3d9_vertex_buffer(this), offset, size, data, flags);
}
HRESULT IDirect3DVertexBuffer9::Unlock() {
  D3D9_LOG_CALL("VertexBuffer::Unlock()");
  return unlock_buffer(d3d9_vertex_buffer(this));
}

ULONG IDirect3DIndexBuffer9::AddRef() { return ++d3d9_index_buffer(this)->refs; }
ULONG IDirect3DIndexBuffer9::Release() {
  D3D9_LOG_CALL("IndexBuffer::Release()");
  return release_object(d3d9_index_buffer(this));
}
HRESULT IDirect3DIndexBuffer9::Lock(UINT offset, UINT size, void** data, DWORD flags) {
  D3D9_LOG_CALL("IndexBuffer::Lock(%u, %u, 0x%X)", offset, size, flags);
  return lock_buffer(d3d9_index_buffer(this), offset, size, data, flags);
}
HRESULT IDirect3DIndexBuffer9::Unlock() {
  D3D9_LOG_CALL("IndexBuffer::Unlock()");
  return unlock_buffer(d3d9_index_buffer(this));
}
