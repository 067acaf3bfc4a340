// Whole-file reads and writes by Linux path, for small files that are read or
// replaced in one piece (settings files, saves).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace pf {

enum class WholeFileResult : int {
  kOk = 0,
  kMissing,   // no such file (or not a regular file: a folder, FIFO or device)
  kTooLarge,  // larger than the caller's limit: nothing was read
  kFailed,    // the file exists but could not be read or written
};

// Reads a whole file, refusing files larger than `max_size` bytes.
WholeFileResult ReadWholeFile(const std::string& path, uint64_t max_size, std::string& out);

// Replaces `path` with `bytes` so that a crash, a full disk or a failed write
// leaves either the previous file or the new one, never a mixture: the bytes
// go to a temporary file in the same folder (a new file of a unique name,
// created exclusively, so no link left there is followed), are flushed to
// disk, and the temporary file is renamed over the old one. A new file gets the mode bits
// of the file it replaces (0644 when there was none). kFailed leaves no
// temporary file behind.
WholeFileResult WriteWholeFileAtomically(const std::string& path, std::string_view bytes);

// Whether a file name is one of WriteWholeFileAtomically's temporary files
// ("setup.xml.aB3xYz"): a target with an extension, a dot and six letters or
// digits.
bool IsStaleTemporaryName(std::string_view name);

// Removes the temporary files of WriteWholeFileAtomically that a killed
// program left in `folder` (not below it): regular files of that name,
// last written at least `min_age_seconds` ago. The count removed.
size_t RemoveStaleTemporaryFiles(const std::string& folder, uint32_t min_age_seconds);

}  // namespace pf
