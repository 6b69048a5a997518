// The render-buffer registry and its walks over the buffers of one device: their own effects told
// of a loss and a reset, their default-pool buffers released before a reset and refilled from the
// system copies after it. A visit may remove its own node; the walk goes on with the next one.
#include "engine/internal/lib3d_buffer_registry.h"

#include <cstdint>
#include <cstring>

#include "engine/internal/lib3d_rbuf.h"
#include "platform/d3dx9_effect.h"

namespace {

ListHeader<RegistryNode>& registry() { return lib3d_buffer_registry; }

// Calls visit(node) for every node in list order. The cursor moves on before the visit, so a
// visit may remove its own node through lib3d_registry_remove_current and the walk goes on with
// the node that followed it. A visit that returns true ends the walk.
template <typename Visit>
void walk(Visit visit) {
  for (RegistryNode* node = registry().head; node != nullptr; node = registry().cursor) {
    registry().cursor = node->next;
    if (visit(node)) return;
  }
}

bool of_device(const RegistryNode* node, IDirect3DDevice9* device) {
  return node->buffer != nullptr && node->buffer->device == device;
}

bool has_own_effect(const RenderBuffer& buffer) {
  return (buffer.flags & RB_FLAG_OWN_EFFECT) != 0 && buffer.effect != nullptr;
}

void remove(RegistryNode* node) {
  registry().cursor = node;
  lib3d_registry_remove_current();
}

template <typename T>
void release(T*& object) {
  if (object) object->Release();
  object = nullptr;
}

void release_buffers(RenderBuffer& buffer) {
  if (buffer.locked_vertices) {
    if (buffer.vertex_buffer) buffer.vertex_buffer->Unlock();
    buffer.locked_vertices = nullptr;
    buffer.write_stream = -1;
  }
  if (buffer.locked_indices) {
    if (buffer.index_buffer) buffer.index_buffer->Unlock();
    buffer.locked_indices = nullptr;
  }
  release(buffer.index_buffer);
  release(buffer.vertex_buffer);
}

void refill_vertices(RenderBuffer& buffer) {
  lib3d_rbuf_lock(buffer);
  if (buffer.locked_vertices) buffer.vertex_buffer->Unlock();
  buffer.locked_vertices = nullptr;
  buffer.write_stream = -1;
}

void refill_indices(RenderBuffer& buffer) {
  void* memory = nullptr;
  if (buffer.index_buffer->Lock(0, 0, &memory, 0) != D3D_OK) return;
  buffer.locked_indices = static_cast<uint32_t*>(memory);
  if (buffer.system_indices) {
    std::memcpy(buffer.locked_indices, buffer.system_indices,
                static_cast<size_t>(buffer.index_capacity) * sizeof(uint32_t));
  }
  buffer.index_buffer->Unlock();
  buffer.locked_indices = nullptr;
}

// False when the vertex buffer could not be made.
bool restore_buffers(RenderBuffer& buffer) {
  IDirect3DDevice9* device = buffer.device;
  if (!lib3d_rbuf_create_vertex_buffer(device, buffer.vertex_type, buffer.vertex_capacity,
                                       &buffer.vertex_buffer, true))
    return false;
  lib3d_rbuf_create_index_buffer(device, buffer.index_capacity, D3DPOOL_DEFAULT,
                                 &buffer.index_buffer);
  refill_vertices(buffer);
  // A lost index buffer is not fatal to the buffer: it keeps its vertices and draws nothing
  // indexed until it is made again.
  if (buffer.index_buffer) refill_indices(buffer);
  return true;
}

}  // namespace

void lib3d_register_render_buffer(RenderBuffer& buffer) {
  bool held = false;
  walk([&](RegistryNode* node) {
    held = held || node->buffer == &buffer;
    return false;
  });
  if (!held) lib3d_registry_append()->buffer = &buffer;
}

void lib3d_unregister_render_buffer(RenderBuffer& buffer) {
  walk([&](RegistryNode* node) {
    if (node->buffer != &buffer) return false;
    remove(node);
    return true;
  });
}

void lib3d_effects_lost(IDirect3DDevice9* device) {
  walk([&](RegistryNode* node) {
    if (of_device(node, device) && has_own_effect(*node->buffer))
      node->buffer->effect->OnLostDevice();
    return false;
  });
}

void lib3d_effects_reset(IDirect3DDevice9* device) {
  walk([&](RegistryNode* node) {
    if (!of_device(node, device) || !has_own_effect(*node->buffer)) return false;
    ID3DXEffect* effect = node->buffer->effect;
    effect->OnResetDevice();
    D3DXHANDLE technique = nullptr;
    // With no technique the device can run, the effect keeps the one it had.
    if (effect->FindNextValidTechnique(nullptr, &technique) == D3D_OK && technique)
      effect->SetTechnique(technique);
    return false;
  });
}

void lib3d_release_device_buffers(IDirect3DDevice9* device) {
  walk([&](RegistryNode* node) {
    if (of_device(node, device)) release_buffers(*node->buffer);
    return false;
  });
}

void lib3d_restore_device_buffers(IDirect3DDevice9* device) {
  walk([&](RegistryNode* node) {
    if (of_device(node, device) && !restore_buffers(*node->buffer)) remove(node);
    return false;
  });
}

void lib3d_unregister_device_buffer(IDirect3DDevice9* device) {
  walk([&](RegistryNode* node) {
    if (!of_device(node, device)) return false;
    remove(node);
    return true;
  });
}

RegistryNode* lib3d_registry_append() { return list_append_node(registry()); }

RegistryNode* lib3d_registry_remove_current() {
  ListHeader<RegistryNode>& list = registry();
  list.cached_index = -1;
  RegistryNode* node = list.cursor;
  if (list.count <= 0 || node == nullptr) return nullptr;
  // Whether the node was the head, the tail or between, the cursor ends on what followed it.
  RegistryNode* next = node->next;
  list_unlink(list, node);
  delete node;
  list.cursor = next;
  return next;
}

void lib3d_registry_remove_head() {
  registry().cursor = registry().head;
  lib3d_registry_remove_current();
}

void lib3d_registry_remove_tail() {
  registry().cursor = registry().tail;
  lib3d_registry_remove_current();
}
