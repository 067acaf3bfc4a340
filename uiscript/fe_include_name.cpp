#include "uiscript/fe_include_name.h"

#include <optional>

#include "platform/os/ascii_case.h"
#include "platform/os/game_name.h"
#include "platform/os/text_codec.h"

namespace qn::fe {

bool IsConfinedIncludeName(const char* name) {
  if (!name) return false;
  const std::optional<pf::GameName> split = pf::SplitGameName(name);
  return split && split->LiesBelowItsStart();
}

std::string IncludeKey(const char* name) {
  if (!name) return {};
  const std::optional<pf::GameName> split = pf::SplitGameName(name);
  // A text that is no name keys itself: it names no file to meet again.
  if (!split) return name;
  std::string key;
  if (split->start() == pf::GameNameStart::kDrive) key = std::string(1, static_cast<char>('a' + split->drive())) + ':';
  if (split->start() != pf::GameNameStart::kRelative) key += '/';
  key += pf::LowerAsciiLetters(split->JoinedParts());
  std::string sjis;
  return pf::Utf8ToSjis(key, sjis) ? sjis : key;
}

}  // namespace qn::fe
