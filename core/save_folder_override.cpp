// The player's own save folder of debug mode, kept in the current user's
// registry under "Software\qvrdebug\<APP/title>", value "save".
#include <cstdio>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>

#include "core/engine_registry_keys.h"
#include "core/save_folder.h"
#include "core/system_config.h"
#include "core/text_field.h"
#include "platform/os/console_note.h"
#include "platform/os/game_name.h"
#include "platform/os/registry.h"
#include "platform/os/text_codec.h"

namespace qn {
namespace {

std::string OverrideKey() {
  const std::string title = g_settings ? std::string(qn::FieldText(g_settings->app_title)) : std::string();
  return std::string(kSaveFolderOverrideKeyHead) + "\\" + title;
}

}  // namespace

std::optional<SaveFolderBase> PlayersSaveFolderBase(std::string_view engine_text) {
  // A folder named in full, from the root or a drive; the stand-in, in any
  // letter case, names none.
  const std::optional<pf::GameName> name = pf::SplitGameName(engine_text);
  const std::optional<pf::GameName> stand_in = pf::SplitGameName(kSaveRootStandIn);
  if (!name || !stand_in || name->start() == pf::GameNameStart::kRelative || name->climbs()) return std::nullopt;
  if (pf::LiesAtOrBelow(*stand_in, *name)) return std::nullopt;
  SaveFolderBase base;
  if (!pf::LinuxPathOfRootedName(*name, base.path)) return std::nullopt;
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
    pf::ConsoleNote("the save folder chosen for debug mode, \"%s\", is no full folder name; not used",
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
