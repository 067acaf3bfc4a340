// The temporary files qvr writes beside a file it replaces, and the removal
// of the ones an interrupted write left behind.
//
// Every such file is named ".<target>.qvr-tmp-" and six letters or digits
// (".setup.xml.qvr-tmp-aB3xYz" while setup.xml is replaced): hidden, and of a
// form no player's file has. The player may choose a folder of their own as
// the save folder, so the start-up's clean-up must be able to tell qvr's own
// leftovers from everything else there without a doubt.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/os/descriptor.h"

namespace pf {

// The mark between the target's name and the six random characters.
inline constexpr std::string_view kTemporaryFileMark = ".qvr-tmp-";

// A fresh name of that form for replacing `target_name` (one component of a
// path). A target too long for the form within a file name's limit is cut
// short inside the name; the form stays whole.
std::string NewTemporaryName(std::string_view target_name);

// Whether `name` (one component) has exactly that form.
bool IsInterruptedWriteName(std::string_view name);

enum class FlushToDisk : bool { kNo, kYes };

// A new temporary file in an open folder, made to replace `target_name`
// there. The file is created exclusively under a fresh name (never through a
// link someone left there) and stays private (0600) until ReplaceTarget; the
// folder descriptor is borrowed and must stay open as long as this object.
// Destroying it before the target is replaced removes the file.
class TemporaryFileBeside {
 public:
  TemporaryFileBeside(int folder_fd, std::string_view target_name);
  ~TemporaryFileBeside();
  TemporaryFileBeside(const TemporaryFileBeside&) = delete;
  TemporaryFileBeside& operator=(const TemporaryFileBeside&) = delete;

  bool IsOpen() const { return fd_ >= 0; }
  const std::string& name() const { return name_; }
  // Appends all the bytes; false on a write error (a full disk).
  bool Write(std::string_view bytes);
  // Gives the file its mode bits, closes it and renames it over the target
  // within the same folder. With FlushToDisk::kYes the bytes reach the disk
  // before the rename and the rename after it, so a power cut leaves the old
  // file or the new one. False on any failure; the target is then untouched.
  bool ReplaceTarget(uint32_t mode, FlushToDisk flush);

 private:
  int folder_fd_;
  std::string target_;
  std::string name_;
  int fd_ = -1;
  bool renamed_ = false;
};

// Removes from the open folder (not below it) the temporary files that
// interrupted writes left: regular files whose name has exactly the form
// above, last written at least `min_age_seconds` ago (a younger one may
// belong to a writer still at work). Nothing else is ever touched, and a link
// of that name is neither followed nor removed. The names removed.
std::vector<std::string> RemoveInterruptedWritesIn(const Descriptor& folder, uint32_t min_age_seconds);

}  // namespace pf
