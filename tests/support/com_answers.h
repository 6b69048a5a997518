// What a COM object of the platform layer answers: QueryInterface hands out the object itself for
// each interface it implements and counts a reference for it, refuses any other interface with a
// null pointer and no reference, and refuses a null place to write to.
#pragma once

#include <gtest/gtest.h>

#include <initializer_list>

#include "platform/win32_types.h"

struct ComQuestion {
  const char* name;
  const GUID* interface_id;
  bool answered;
};

// `object` holds one reference, the caller's, before and after.
inline void expect_com_answers(IUnknown* object, std::initializer_list<ComQuestion> questions) {
  ASSERT_EQ(object->AddRef(), 2u);
  for (const ComQuestion& question : questions) {
    SCOPED_TRACE(question.name);
    void* answer = &answer;
    HRESULT result = object->QueryInterface(*question.interface_id, &answer);
    if (question.answered) {
      EXPECT_EQ(result, S_OK);
      EXPECT_EQ(answer, static_cast<void*>(object));
      EXPECT_EQ(object->Release(), 2u);
    } else {
      EXPECT_EQ(result, E_NOINTERFACE);
      EXPECT_EQ(answer, nullptr);
    }
  }
  EXPECT_EQ(object->QueryInterface(IID_IUnknown, nullptr), E_POINTER);
  EXPECT_EQ(object->Release(), 1u);
}
