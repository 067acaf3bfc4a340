// What the file manager takes from the settings: the game code and the
// resource categories of startup.xml. The manager reads the process-wide
// settings unless it is handed another source (tests hand it a table).
#pragma once

#include <string>

#include "core/settings.h"

inline constexpr int kResourceCategoryCount = 48;

class qnFileManagerConfig {
 public:
  virtual ~qnFileManagerConfig() = default;
  // APP/v_code: decides how the names of enciphered archives are restored.
  virtual std::string GetGameCode() const = 0;
  // The category of that name (any case; "sound" picks the category of the
  // voice entry matching the file name): 0-47, or -1.
  virtual int FindResourceCategory(const char* category_name, const char* file_name) const = 0;
  // Null outside 0-47 or when there are no settings.
  virtual const qnResourceCategory* GetResourceCategory(int index) const = 0;
};

// The process-wide settings object as a source: empty while it does not exist.
const qnFileManagerConfig& ProcessSettingsFileManagerConfig();
