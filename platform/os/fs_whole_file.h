// Whole-file reads and writes, for small files that are read or replaced in
// one piece (settings files, saves): beneath a folder here, by path for the
// player's own files (by_path_files.h).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/os/descriptor.h"
#include "platform/os/fs_temporary_file.h"

namespace pf {

enum class WholeFileResult : int {
  kOk = 0,
  kMissing,   // no such file (or not a regular file: a folder, FIFO or device)
  kTooLarge,  // larger than the caller's limit: nothing was read
  kFailed,    // the file exists but could not be read or written
};

// Reads a whole file (by_path::ReadWholeFile), refusing files larger than
// `max_size` bytes. This for a name confined below `base` (ResolveConfinedBelow), opened
// beneath the base (OpenFileBeneathForReading): a link swapped in after the
// name was checked cannot make the read take a file outside the base. A name
// that leads nowhere beneath the base reads as kMissing or kFailed.
WholeFileResult ReadWholeFileBeneath(const std::string& base, std::string_view below, uint64_t max_size,
                                     std::string& out);

// Replaces the file `name` (one component) of a folder already open with
// `bytes` so that a crash, a full disk or a failed write leaves either the
// previous file or the new one, never a mixture: the bytes go to a new
// temporary file in that folder and no other (TemporaryFileBeside, whose name
// the start-up's clean-up knows), and it is renamed over `name`. A link named
// `name` is replaced, never written through. With FlushToDisk::kYes
// (settings, saves) the bytes and then the rename are flushed to disk. A new
// file gets the mode bits of the file it replaces (0644 when there was none).
// kFailed leaves no temporary file behind.
WholeFileResult WriteWholeFileInFolder(const Descriptor& folder, std::string_view name, std::string_view bytes,
                                       FlushToDisk flush = FlushToDisk::kYes);

// The same for a name confined below `base` (ResolveConfinedBelow): its
// folder is opened beneath the base (OpenFolderBeneath) and the file replaced
// within it, so a link swapped in after the name was checked cannot take the
// bytes, or a temporary file, outside the base.
WholeFileResult WriteWholeFileBeneath(const std::string& base, std::string_view below, std::string_view bytes,
                                      FlushToDisk flush = FlushToDisk::kYes);

}  // namespace pf
