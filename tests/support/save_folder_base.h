// The base of the save folders (core/save_folder.h) for a test's time.
// The engine refuses every save folder outside the base, so a test that
// keeps its saves in a folder of its own makes that folder (or a folder
// above it) the base, named by its path as the engine's text names it; the
// base as it was comes back afterwards.
#pragma once

#include <string>

#include "core/save_folder.h"

namespace qvrtest {

class SaveFolderBaseFor {
 public:
  explicit SaveFolderBaseFor(const std::string& folder) : before_(qn::CurrentSaveFolderBase()) {
    qn::SetSaveFolderBase(qn::QvrSaveFolderBase(folder));
  }
  ~SaveFolderBaseFor() { qn::SetSaveFolderBase(before_); }
  SaveFolderBaseFor(const SaveFolderBaseFor&) = delete;
  SaveFolderBaseFor& operator=(const SaveFolderBaseFor&) = delete;

 private:
  qn::SaveFolderBase before_;
};

}  // namespace qvrtest
