// Natives that reach the desktop and the disk outside the game's own files:
// the clipboard (10), a message box (445), a line appended to a text file
// (567) and the desktop's opener (629).
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/os/file_io.h"
#include "platform/os/fs_file_beneath.h"
#include "platform/os/fs_path.h"
#include "platform/ui/cursor_clipboard.h"
#include "platform/ui/message_box.h"
#include "script/natives_common.h"
#include "script/script_desktop_open.h"
#include "script/script_file_access.h"
#include "script/script_native_table.h"

namespace qn {
namespace {

// Every backslash followed by "n" becomes CR LF. A backslash that is the
// second byte of a double-byte character ("ソ" is 83 5C) is part of that
// character.
std::string WithLineBreaks(std::string_view text) {
  std::string out;
  for (size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (pf::IsSjisLeadByte(static_cast<unsigned char>(c)) && i + 1 < text.size()) {
      out += c;
      out += text[++i];
    } else if (c == '\\' && i + 1 < text.size() && text[i + 1] == 'n') {
      out += "\r\n";
      ++i;
    } else {
      out += c;
    }
  }
  return out;
}

// 10 (text): the expanded text replaces the clipboard's contents; nothing
// happens when the clipboard cannot be had.
int32_t NativeCopyToClipboard(qnScriptVm* vm, void*, const uint32_t* args, uint32_t*) {
  ExpandScriptText(vm, args[0], qnScriptTextBuffer, kScriptTextBufferSize);
  pf::SetClipboardText(WithLineBreaks(qnScriptTextBuffer));
  return kScriptContinue;
}

// 445 (text): a message box over the main window, answered with OK.
int32_t NativeSystemErrorBox(qnScriptVm* vm, void* host, const uint32_t* args, uint32_t*) {
  ExpandScriptText(vm, args[0], qnScriptTextBuffer, kScriptTextBufferSize);
  const std::string text = qnScriptTextBuffer;
  pf::MessageBox(ScriptMainWindow(host), text, "system error", pf::MB_OK);
  return kScriptContinue;
}

// 567 (raw path, text): the expanded text and CR LF after the file's last
// byte, the file made when missing. The name stays inside the game folder or
// the save folder: the file is opened for appending beneath the folder its
// name was checked against, never through a link that leads out of it. A
// file that cannot be opened is left alone.
int32_t NativeAppendLine(qnScriptVm* vm, void* host, const uint32_t* args, uint32_t*) {
  const std::string_view raw = vm->ReadText(args[0]);
  if (!raw.data()) return kScriptContinue;
  const std::string name(raw);
  ScriptFilePlace place;
  if (!ConfineScriptFile(ScriptHost(host)->save_folder(), name.c_str(), place)) return kScriptContinue;
  ExpandScriptText(vm, args[1], qnScriptTextBuffer, kScriptTextBufferSize);
  const std::string line = std::string(qnScriptTextBuffer) + "\r\n";
  pf::FileHandle file;
  if (!pf::OpenFileForAppendingBeneath(file, place.base, place.below)) return kScriptContinue;
  file.Write(line.data(), line.size());
  return kScriptContinue;
}

// 629 (file, parameters, folder): the desktop opens the file, when it is an
// address or a document a script may open (see script_desktop_open.h);
// parameters are never passed. A refusal is told in a box of its own, another
// failure in the shell's error box.
int32_t NativeShellOpen(qnScriptVm* vm, void* host, const uint32_t* args, uint32_t*) {
  ExpandScriptText(vm, args[0], qnScriptTextBuffer, kScriptTextBufferSize);
  const std::string file = qnScriptTextBuffer;
  ExpandScriptText(vm, args[2], qnScriptTextBuffer2, kScriptTextBuffer2Size);
  const std::string folder = qnScriptTextBuffer2;
  TellScriptOpenOutcome(ScriptMainWindow(host), file, OpenForScript(file, folder, ScriptHost(host)->save_folder()));
  return kScriptContinue;
}

}  // namespace

void RegisterDesktopNatives(qnScriptNative* table) {
  table[10] = NativeCopyToClipboard;
  table[445] = NativeSystemErrorBox;
  table[567] = NativeAppendLine;
  table[629] = NativeShellOpen;
}

}  // namespace qn
