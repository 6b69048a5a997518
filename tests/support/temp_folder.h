// A fresh folder of the test's own under the system's temporary folder, removed with everything in
// it when the object goes. A folder made the working folder is left for the one that was current
// before, so that no later test starts inside a removed folder.
#pragma once

#include <stdlib.h>

#include <filesystem>
#include <stdexcept>
#include <string>

class TempFolder {
 public:
  enum Use { ASIDE, WORKING };

  // `label` is part of the folder's name, for a person who finds one left by a crashed run.
  explicit TempFolder(const std::string& label = "test", Use use = ASIDE) {
    std::string pattern =
        (std::filesystem::temp_directory_path() / ("velloran-" + label + "-XXXXXX")).string();
    if (!mkdtemp(pattern.data())) throw std::runtime_error("no temporary folder " + pattern);
    path_ = pattern;
    if (use == WORKING) {
      previous_ = std::filesystem::current_path();
      std::filesystem::current_path(path_);
    }
  }
  explicit TempFolder(Use use) : TempFolder("test", use) {}
  ~TempFolder() {
    std::error_code ignored;
    if (!previous_.empty()) std::filesystem::current_path(previous_, ignored);
    if (!kept_) std::filesystem::remove_all(path_, ignored);
  }
  TempFolder(const TempFolder&) = delete;
  TempFolder& operator=(const TempFolder&) = delete;

  const std::filesystem::path& path() const { return path_; }
  // The path of `name` inside the folder.
  std::filesystem::path operator/(const std::filesystem::path& name) const { return path_ / name; }
  // The folder stays when the object goes, for a person to look into.
  void keep() { kept_ = true; }

 private:
  std::filesystem::path path_;
  std::filesystem::path previous_;
  bool kept_ = false;
};
