// An environment variable set (or, for null, cleared) for one scope, its old value put back at
// the end of it.
#pragma once

#include <cstdlib>
#include <string>

struct ScopedVariable {
  const char* name;
  std::string old;
  bool had;
  ScopedVariable(const char* variable, const char* value) : name(variable) {
    const char* current = std::getenv(name);
    had = current != nullptr;
    if (had) old = current;
    if (value)
      setenv(name, value, 1);
    else
      unsetenv(name);
  }
  ~ScopedVariable() {
    if (had)
      setenv(name, old.c_str(), 1);
    else
      unsetenv(name);
  }
  ScopedVariable(const ScopedVariable&) = delete;
  ScopedVariable& operator=(const ScopedVariable&) = delete;
};
