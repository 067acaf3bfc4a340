/*
 * Feeds the file manager from the global settings object. It keeps no copy: game code and category
 * records are read from g_settings at each call, so settings created later are seen.
 */
#include "core/file_manager_config.h"

#include "core/system_config.h"
#include "core/text_field.h"

namespace {

class ProcessSettingsConfig : public qnFileManagerConfig {
 public:
  std::string GetGameCode() const override {
    return g_settings ? std::string(qn::FieldText(g_settings->app_v_code)) : std::string();
  }
  int FindResourceCategory(const char* category_name, const char* file_name) const override {
    // The leading :: picks the global function; without it this method would call itself.
    return ::FindResourceCategory(category_name, file_name);
  }
  const qnResourceCategory* GetResourceCategory(int index) const override {
    if (!g_settings || index < 0 || index >= kResourceCategoryCount) return nullptr;
    return &g_settings->categories[index];
  }
};

}  // namespace

const qnFileManagerConfig& ProcessSettingsFileManagerConfig() {
  static const ProcessSettingsConfig config;
  return config;
}
