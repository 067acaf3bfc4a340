// The player's own save folder of debug mode, kept in the current user's
// registry under "Software\qvrdebug\<APP/title>", value "save".
#include <cstdio>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/engine_registry_keys.h"
#include "core/save_folder.h"
#include "core/system_config.h"
#include "core/text_field.h"
#include "platform/os/ascii_case.h"
#include "platform/os/fs_path.h"
#include "platform/os/registry.h"
#include "platform/os/text_codec.h"

namespace qn {
namespace {

std::string OverrideKey() {
  const std::string title = g_settings ? std::string(qn::FieldText(g_settings->app_title)) : std::string();
  return std::string(kSaveFolderOverrideKeyHead) + "\\" + title;
}

// Whether the text lies at or below the stand-in, which names no folder.
bool IsThroughStandIn(const std::string& linux_path) {
  std::string stand_in;
  if (!pf::GamePathToLinux(kSaveRootStandIn, stand_in)) return false;
  const std::vector<std::string_view> parts = pf::LinuxPathComponents(linux_path);
  const std::vector<std::string_view> stand_in_parts = pf::LinuxPathComponents(stand_in);
  if (parts.size() < stand_in_parts.size()) return false;
  for (size_t i = 0; i < stand_in_parts.size(); ++i) {
    if (!pf::EqualIgnoringAsciiCase(parts[i], stand_in_parts[i])) return false;
  }
  return true;
}

}  // namespace

std::optional<SaveFolderBase> PlayersSaveFolderBase(std::string_view engine_text) {
  std::string linux_path;
  if (engine_text.empty() || !pf::GamePathToLinux(engine_text, linux_path) || linux_path.empty() ||
      linux_path.front() != '/' || IsThroughStandIn(linux_path))
    return std::nullopt;
  SaveFolderBase base;
  base.path = std::move(linux_path);
  base.engine_name.assign(engine_text);
  base.players_own = true;
  return base;
}

int ReadSaveFolderOverride() {
  std::string value;
  const pf::RegistryResult r = pf::ReadRegistryString(OverrideKey(), "save", value);
  if (r == pf::RegistryResult::kNoKey || r == pf::RegistryResult::kFailed) return 0;
  // A value the field cannot hold whole would name another folder once cut.
  if (r != pf::RegistryResult::kOk || value.empty() || !g_settings || value.size() >= sizeof(g_settings->folder_save))
    return 1;
  const std::optional<SaveFolderBase> base = PlayersSaveFolderBase(value);
  if (!base) {
    std::fprintf(stderr, "qvr: the save folder chosen for debug mode, \"%s\", is no full folder name; not used\n",
                 pf::SjisToUtf8Lossy(value).c_str());
    return 1;
  }
  std::memcpy(g_settings->folder_save, value.data(), value.size());
  g_settings->folder_save[value.size()] = '\0';
  // The player's own folder: it is the base itself, reached by its path.
  SetSaveFolderBase(*base);
  return 1;
}

int WriteSaveFolderOverride(const char* text) {
  return pf::WriteRegistryString(OverrideKey(), "save", text ? text : "") == pf::RegistryResult::kOk ? 1 : 0;
}

}  // namespace qn
