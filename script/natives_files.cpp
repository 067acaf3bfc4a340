// File natives (29-32): a script opens a file by name, reads or writes
// blocks of its memory, and closes it. The script holds the open file by a
// handle id; the script task keeps every file it opened, so files a script
// forgets are closed (and written) when the task ends or starts another
// script. Names are confined to the game and save folders; files written
// replace the old file whole when they are closed.
#include <cstdint>
#include <string>
#include <string_view>

#include "core/file_manager.h"
#include "core/handle_table.h"
#include "platform/os/fs_path.h"
#include "script/natives_common.h"
#include "script/natives_texts_support.h"
#include "script/script_file_access.h"
#include "script/script_native_table.h"

namespace qn {
namespace {

void* FileCookie(uint32_t id) { return reinterpret_cast<void*>(uintptr_t{id}); }

// Retires the id and closes the file (a written file goes to disk here).
void CloseFileId(void* cookie) {
  const auto id = static_cast<uint32_t>(reinterpret_cast<uintptr_t>(cookie));
  auto* file = static_cast<qnFileBase*>(HandleTable::Global().Remove(id, HandleType::kScriptFile));
  if (!file) return;
  file->Close();
  delete file;
}

qnFileBase* FileOf(uint32_t id) {
  return id ? HandleTable::Global().Get<qnFileBase>(id, HandleType::kScriptFile) : nullptr;
}

// Reading from the disk: a file of the game folder through the file manager
// (so a patch archive still replaces the file) when it opens the name as it
// stands exactly where the confined path leads; else the confined path
// itself. A name in the save folder is the engine's name of it, never a path:
// it is found beneath the save folder's base alone.
qnFileBase* OpenForReading(const char* name, const ScriptFilePlace& place) {
  qnFileManager* manager = qnFileManager::Instance();
  // Either way the file is opened beneath the place's folder: a link swapped
  // in since the check leads nowhere outside it.
  if (manager && place.folder == ScriptFileFolder::kGame) {
    std::string direct;
    const std::string confined = place.Path();
    std::string_view below = confined;
    if (below.starts_with("./")) below.remove_prefix(2);
    if (pf::ResolveGamePath(name, direct) && direct == below)
      return manager->OpenDiskFileBeneath(place.base, place.below, name);
  }
  auto* file = new qnFile();
  if (file->OpenBeneath(place.base, place.below, name)) return file;
  delete file;
  return nullptr;
}

qnFileBase* OpenForWriting(const char* name, const ScriptFilePlace& place) {
  auto* file = new ReplaceOnCloseFile();
  if (file->Prepare(place, name)) return file;
  delete file;
  return nullptr;
}

// Neither reading nor writing: the override folder first, then the archives.
qnFileBase* OpenResource(const char* name, const ScriptFilePlace& place) {
  qnFileManager* manager = qnFileManager::Instance();
  if (place.folder == ScriptFileFolder::kGame)
    return manager ? manager->OpenFile(kOpenModeFolderFirst | kOpenMemoryCopyA, name) : nullptr;
  // A full name in the save folder is no resource: the file on disk.
  auto* file = new qnFile();
  if (file->OpenBeneath(place.base, place.below, name)) return file;
  delete file;
  return nullptr;
}

// 29 (name, mode): opens the file; pushes its id, 0 when it cannot be opened.
// The first 'r' or 'w' of the mode decides: 'r' reads a disk file, 'w'
// writes one; a mode with neither reads a game resource.
int32_t NativeOpenFile(qnScriptVm* vm, void* host, const uint32_t* args, uint32_t* result) {
  const std::string name = ExpandIntoTextBuffer(vm, args[0]);
  const std::string mode = ExpandIntoTextBuffer(vm, args[1], true);
  const size_t decisive = mode.find_first_of("rw");
  const char kind = decisive == std::string::npos ? 0 : mode[decisive];

  qnTaskScript* task = ScriptHost(host);
  ScriptFilePlace place;
  if (!ConfineScriptFile(task->save_folder(), name.c_str(), place)) return PushResult(result, 0);
  qnFileBase* file = kind == 'r'   ? OpenForReading(name.c_str(), place)
                     : kind == 'w' ? OpenForWriting(name.c_str(), place)
                                   : OpenResource(name.c_str(), place);
  if (!file) return PushResult(result, 0);
  const uint32_t id = HandleTable::Global().Add(HandleType::kScriptFile, file);
  if (!id) {
    delete file;
    return PushResult(result, 0);
  }
  task->HoldImage(FileCookie(id), CloseFileId);
  return PushResult(result, static_cast<int32_t>(id));
}

// The script memory of element size x count bytes at the address, or null
// when that is no whole range of script memory (or more than a read or
// write can report).
uint8_t* TransferRange(qnScriptVm* vm, const uint32_t* args, uint32_t* bytes) {
  const uint64_t n = uint64_t{args[1]} * args[2];
  if (n == 0 || n > INT32_MAX) return nullptr;
  *bytes = static_cast<uint32_t>(n);
  return vm->ResolveRange(args[0], n);
}

// 30 (buffer, element size, count, file): reads; pushes the bytes read.
int32_t NativeReadFile(qnScriptVm* vm, void*, const uint32_t* args, uint32_t* result) {
  qnFileBase* file = FileOf(args[3]);
  uint32_t bytes = 0;
  uint8_t* buffer = file ? TransferRange(vm, args, &bytes) : nullptr;
  const int32_t read = buffer ? file->Read(buffer, bytes) : 0;
  return PushResult(result, read > 0 ? read : 0);
}

// 31 (buffer, element size, count, file): writes; pushes the bytes written.
int32_t NativeWriteFile(qnScriptVm* vm, void*, const uint32_t* args, uint32_t* result) {
  qnFileBase* file = FileOf(args[3]);
  uint32_t bytes = 0;
  const uint8_t* buffer = file ? TransferRange(vm, args, &bytes) : nullptr;
  const int32_t written = buffer ? file->Write(buffer, bytes) : 0;
  return PushResult(result, written > 0 ? written : 0);
}

// 32 (file): closes the file and retires its id.
int32_t NativeCloseFile(qnScriptVm*, void* host, const uint32_t* args, uint32_t*) {
  if (!FileOf(args[0])) return kScriptContinue;
  // A file of another script task is closed all the same; that task's
  // keeping of the id then finds it retired.
  if (!ScriptHost(host)->ReleaseHeldImage(FileCookie(args[0]))) CloseFileId(FileCookie(args[0]));
  return kScriptContinue;
}

}  // namespace

void RegisterFileNatives(qnScriptNative* table) {
  table[29] = NativeOpenFile;
  table[30] = NativeReadFile;
  table[31] = NativeWriteFile;
  table[32] = NativeCloseFile;
}

}  // namespace qn
