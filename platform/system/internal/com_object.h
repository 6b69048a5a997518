// The IUnknown part that every COM object of the layer shares: a reference count that starts at
// one for the creator, a QueryInterface that answers IUnknown and the object's own interfaces with
// the object itself, and a last Release that runs the object's clean-up and deletes it.
#pragma once

#include "platform/win32_types.h"

// An object derives from PlatComObject<itself, the interface it hands out, the ids it answers
// besides IUnknown>. It may declare `void last_release()`, run before it is deleted.
template <class Object, class Interface, const GUID&... kAnswered>
struct PlatComObject : Interface {
  ULONG references = 1;

  HRESULT QueryInterface(REFIID riid, void** object) override {
    if (!object) return E_POINTER;
    if (riid != IID_IUnknown && ((riid != kAnswered) && ...)) {
      *object = nullptr;
      return E_NOINTERFACE;
    }
    AddRef();
    *object = static_cast<Interface*>(this);
    return S_OK;
  }

  ULONG AddRef() override { return ++references; }

  ULONG Release() override {
    ULONG left = --references;
    if (left == 0) {
      Object* self = static_cast<Object*>(this);
      self->last_release();
      delete self;
    }
    return left;
  }

  void last_release() {}
};
