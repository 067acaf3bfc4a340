// Files that scripts open by name (the file natives): where a name may lead,
// and the stream that writes a file so that it is replaced whole or not at
// all.
//
// A script names files relative to the game folder (the current folder), or
// by a full name inside the save folder (which scripts build from the save
// folder's own name). A name that leads anywhere else (a rooted name outside
// the save folder, a drive, ".." climbing out of its folder) is refused with
// a line on the console.
#pragma once

#include <cstdint>
#include <string>

#include "core/file_stream.h"
#include "platform/os/descriptor.h"

namespace qn {

enum class ScriptFileFolder { kGame, kSave };

// Where a script's file name leads: the folder it is confined to and the
// path below it, as resolved when the name was checked.
struct ScriptFilePlace {
  ScriptFileFolder folder = ScriptFileFolder::kGame;
  std::string base;   // "." (the game folder) or the Linux path of the save folder's base
  std::string below;  // never empty; '/' between components
  // The Linux path of the two together.
  std::string Path() const;
};

// ConfineScriptFileName's check, giving the place in its two parts.
bool ConfineScriptFile(const char* save_folder, const char* name, ScriptFilePlace& out);

// The Linux path a script's file name (Shift-JIS, '\' or '/') leads to, each
// component found without regard to case. False, with the console line,
// when the name leads outside the game folder and the save folder
// (`save_folder` as the engine keeps it; empty or null: no save folder).
bool ConfineScriptFileName(const char* save_folder, const char* name, std::string& out,
                           ScriptFileFolder* folder = nullptr);

// A file written through a script: the bytes are kept until Close, which
// replaces the file on disk in one step (a temporary file renamed over it),
// so a failed or interrupted write leaves the previous file as it was.
// Destroying the stream closes it.
class ReplaceOnCloseFile : public qnFileBase {
 public:
  // No script writes more than this into one file; further writes fail.
  static constexpr uint32_t kMaxBytes = 256u << 20;

  ReplaceOnCloseFile() = default;
  ~ReplaceOnCloseFile() override;

  // Ready to write the file at `place` (named `name` for GetName). False
  // when its folder is missing, or no longer reached beneath the place's base
  // without leaving it, or when the file is a folder or read-only. The folder
  // reached here stays open until Close writes in it: whatever is swapped
  // in on disk meanwhile, the bytes land where the name was checked.
  bool Prepare(const ScriptFilePlace& place, const char* name);

  // The count written, or -1 past kMaxBytes or when not prepared.
  int32_t Write(const void* buffer, uint32_t count) override;
  int32_t Tell() override;
  int32_t GetSize() override { return Tell(); }
  const char* GetName(char* buffer = nullptr, size_t capacity = 0) override;
  // Writes the file; 1 on success. Later calls do nothing and answer 0.
  int32_t Close() override;

 private:
  pf::Descriptor folder_;
  std::string file_name_;  // the entry of folder_ that is replaced
  std::string name_;
  std::string bytes_;
  bool open_ = false;
};

}  // namespace qn
