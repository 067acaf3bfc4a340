// What the file manager takes from the settings: the game code and the
// resource categories of startup.xml. The settings object implements it; the
// file manager is handed one after the settings are loaded (it is made
// before them), and tests hand it a table of their own.
#pragma once

#include <cstdint>
#include <string>

inline constexpr int kResourceCategoryCount = 48;

// One category record (startup.xml, section INT, element "int%02d").
struct qnResourceCategory {
  std::string mount_name;  // `int`: an archive, a ".lst" list archive, or empty
  std::string ext;  // `ext`: the default extension of its files
  std::string folder;  // `dir`: the override folder
  std::string name;  // `name`: the category's name
};

class qnFileManagerConfig {
 public:
  virtual ~qnFileManagerConfig() = default;
  // APP/v_code: decides how the names of enciphered archives are restored.
  virtual std::string GetGameCode() const = 0;
  // The category of that name (any case; "sound" picks the category of the
  // voice entry matching the file name): 0-47, or -1.
  virtual int FindResourceCategory(const char* category_name, const char* file_name) const = 0;
  // Null outside 0-47.
  virtual const qnResourceCategory* GetResourceCategory(int index) const = 0;
};
