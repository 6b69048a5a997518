// The registry of every created render buffer, through which the device code reaches all
// buffers of a device around a reset: their own effects are told of the loss and the reset, and
// under hardware vertex processing their default-pool buffers are released before the reset and
// rebuilt from the system copies after it. The registry holds pointers; it owns no buffer. Every
// walk leaves the cursor on the node after the last one visited (null after a full walk).
#pragma once

#include "engine/lib3d.h"
#include "geometry/geometry.h"
#include "platform/d3d9.h"

struct RegistryNode {
  RenderBuffer* buffer;
  RegistryNode* next;
  RegistryNode* prev;
};

extern ListHeader<RegistryNode> lib3d_buffer_registry;

// Appends the buffer unless a node already holds it.
void lib3d_register_render_buffer(RenderBuffer& buffer);
// Removes the node holding the buffer, if any.
void lib3d_unregister_render_buffer(RenderBuffer& buffer);

// For the buffers of the device with an own effect.
void lib3d_effects_lost(IDirect3DDevice9* device);
// Resets each effect and selects the first technique the device validates again.
void lib3d_effects_reset(IDirect3DDevice9* device);

// Unlocks what is locked and releases both device buffers of every buffer of the device.
void lib3d_release_device_buffers(IDirect3DDevice9* device);
// Makes both device buffers again in the default pool and fills them from the system copies. A
// buffer whose vertex buffer cannot be made leaves the registry, so later resets pass it by.
void lib3d_restore_device_buffers(IDirect3DDevice9* device);
// Removes the first node whose buffer belongs to the device.
void lib3d_unregister_device_buffer(IDirect3DDevice9* device);

// A zeroed node at the tail; the caller stores the buffer in it.
RegistryNode* lib3d_registry_append();
// Removes the cursor node and returns its successor (null after the tail or when there is none).
RegistryNode* lib3d_registry_remove_current();
void lib3d_registry_remove_head();
void lib3d_registry_remove_tail();
