#include "core/util_shell.h"

#include <cstdio>
#include <map>
#include <string>

#include "platform/os/console_note.h"
#include "platform/os/desktop_open.h"
#include "platform/os/desktop_wallpaper.h"
#include "platform/os/fs_path.h"
#include "platform/os/registry.h"
#include "platform/os/text_codec.h"
#include "platform/ui/message_box.h"

namespace qn {
namespace {

// Written here in UTF-8 and kept in Shift-JIS, the engine's text.
const std::map<int, std::string>& ErrorTexts() {
  static const std::map<int, std::string> texts = [] {
    const std::pair<int, const char*> utf8[] = {
        {0, "メモリまたはリソースが不足しています。"},
        {2, "指定されたファイルが見つかりませんでした。"},
        {3, "指定されたパスが見つかりませんでした。"},
        {5, "オペレーティングシステムが、指定されたファイルへのアクセスを拒否しました。"},
        {8, "操作を完了するのに十分なメモリがありません。"},
        {11, ".exe ファイルが無効です。Win32 の .exe ではないか、.exe イメージ内にエラーがあります。"},
        {26, "共有違反が発生しました。"},
        {27, "ファイル名の関連付けが不完全または無効です。"},
        {28, "要求がタイムアウトしたので、DDE トランザクションを完了できませんでした。"},
        {29, "DDE トランザクションが失敗しました。"},
        {30, "ほかの DDE トランザクションが現在処理中なので、DDE トランザクションを完了できませんでした。"},
        {31, "指定されたファイル拡張子に関連付けられたアプリケーションがありません。"},
        {32, "指定されたダイナミックリンクライブラリ（DLL）が見つかりませんでした。"},
    };
    std::map<int, std::string> out;
    for (const auto& [code, text] : utf8) out[code] = pf::Utf8ToSjisLossy(text);
    return out;
  }();
  return texts;
}

// The layout as the user's settings have always recorded it beside the
// desktop's own store: "TileWallpaper" and "WallpaperStyle" of the key
// "Control Panel\Desktop". Another style records nothing, and a key that
// cannot be written does not stop the picture.
void RecordWallpaperStyle(int style) {
  const char* tile = nullptr;
  const char* fit = nullptr;
  switch (static_cast<pf::WallpaperStyle>(style)) {
    case pf::WallpaperStyle::kCentre: tile = "0", fit = "0"; break;
    case pf::WallpaperStyle::kTile: tile = "1", fit = "0"; break;
    case pf::WallpaperStyle::kStretch: tile = "0", fit = "2"; break;
    default: return;
  }
  constexpr const char* kKey = "Control Panel\\Desktop";
  pf::WriteRegistryString(kKey, "TileWallpaper", tile);
  pf::WriteRegistryString(kKey, "WallpaperStyle", fit);
}

}  // namespace

const char* GetShellExecuteErrorText(int code) {
  auto it = ErrorTexts().find(code);
  return it == ErrorTexts().end() ? nullptr : it->second.c_str();
}

const char* GetShellExecuteErrorCaption() {
  static const std::string caption = pf::Utf8ToSjisLossy("エラー");
  return caption.c_str();
}

bool TellMissingProgram(pf::HWND owner, const OpenedThing& what, const DesktopProgram& program) {
  if (pf::IsProgramOnPath(program.program)) return false;
  pf::ConsoleNote("%s cannot be opened: the program %s is not installed (it comes with the package %s)", what.console,
                  program.program, program.package);
  // The shell's own text for the failed start would name another failure
  // ("no application is associated", "file not found").
  const std::string box = std::string(what.player) + "を開けません。\n" + program.role_for_player + " " +
                          program.program + " がインストールされていません。\nパッケージ " + program.package +
                          " をインストールしてください。";
  pf::MessageBox(owner, pf::Utf8Text(box), pf::Utf8Text("エラー"), pf::MB_OK);
  return true;
}

int SetDesktopWallpaper(int style, const char* file, pf::WallpaperResult* why) {
  RecordWallpaperStyle(style);
  pf::WallpaperResult result = pf::WallpaperResult::kNoPicture;
  std::string path;
  if (file && pf::ResolveGamePath(file, path)) result = pf::by_path::SetDesktopWallpaper(path, style);
  if (why) *why = result;
  return result == pf::WallpaperResult::kSet ? 1 : 0;
}

int SetGameFolderWallpaper(int style, const char* file, pf::WallpaperResult* why) {
  pf::WallpaperResult result = pf::WallpaperResult::kNoPicture;
  std::string below;
  if (file && pf::ResolveConfinedBelow(".", file, below)) {
    RecordWallpaperStyle(style);
    result = pf::SetDesktopWallpaperBeneath(".", below, style);
  }
  if (why) *why = result;
  return result == pf::WallpaperResult::kSet ? 1 : 0;
}

}  // namespace qn
