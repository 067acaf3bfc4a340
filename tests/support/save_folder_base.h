// The base of the save folders (core/save_folder_place.h) for a test's time.
// The engine refuses every save folder outside the base, so a test that
// keeps its saves in a folder of its own makes that folder (or a folder
// above it) the base; the base as it was comes back afterwards.
#pragma once

#include <string>

#include "core/save_folder_place.h"

namespace qvrtest {

class SaveFolderBaseFor {
 public:
  explicit SaveFolderBaseFor(const std::string& folder) : before_(qn::SaveFolderBase()) {
    qn::SetSaveFolderBase(folder);
  }
  ~SaveFolderBaseFor() { qn::SetSaveFolderBase(before_); }
  SaveFolderBaseFor(const SaveFolderBaseFor&) = delete;
  SaveFolderBaseFor& operator=(const SaveFolderBaseFor&) = delete;

 private:
  std::string before_;
};

}  // namespace qvrtest
