// The save-file dialog: a modal dialog in which the player names a file to
// write. It shows a folder's folders and the files of the chosen kind; a
// double click goes into a folder or takes a file's name. The name gets the
// default extension when it has none, and naming a file that exists asks
// before it is replaced. The current folder is never changed.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/ui/ui_types.h"

namespace pf {

// The template of the dialog among the built-in dialogs, and the ids of the
// controls a headless answer names (QVR_DIALOG_ANSWER=30002:102=name,1).
inline constexpr int32_t kSaveFileDialog = 30002;
inline constexpr int32_t kSaveFileFolderField = 100;
inline constexpr int32_t kSaveFileList = 101;
inline constexpr int32_t kSaveFileNameField = 102;
inline constexpr int32_t kSaveFileKindList = 103;
inline constexpr int32_t kSaveFileUpButton = 104;
// The longest path the engine can hold: 259 bytes of CP932 and the NUL.
inline constexpr size_t kMaxSavePathBytes = 259;

struct SaveFileRequest {
  struct Kind {
    std::string description_utf8;  // "壁紙ファイル(*.bmp)"
    std::string patterns;          // "*.bmp", or several: "*.bmp;*.dib"; "*.*" is every file
  };
  std::vector<Kind> kinds;        // the first is chosen when the dialog opens
  std::string title_utf8;         // empty: "名前を付けて保存"
  std::string default_extension;  // without the dot; empty: none
  // In: a UTF-8 Linux path to start from (a folder, or a folder and a file
  // name; empty: the current folder). Out, on a choice: the file's path,
  // whose CP932 form fits kMaxSavePathBytes.
  std::string path_utf8;
};

// Modal on the calling thread. True when a file was chosen; on Cancel the
// request's path is unchanged.
bool GetSaveFileName(HWND owner, SaveFileRequest& request);

// Whether a file name matches one of the patterns ("*.bmp;*.txt"), without
// regard to letter case; "*.*" and "*" match every name.
bool MatchesFilePatterns(std::string_view name, std::string_view patterns);

}  // namespace pf
