// The task-tree state file: "QVZ\0", the record size S, a header value from
// the request, two zero words, then the root's save record followed by its
// descendants' records (qnTaskBase::HandleBaseMessage, message 15). Written
// uncompressed, little-endian.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "core/shared_buffer.h"

class qnTaskBase;

inline constexpr uint32_t kTaskStateHeaderSize = 20;

// Asks the root for the tree's size (message 14), lets it write its records
// (message 15) behind the header and checks that exactly that many bytes were
// written. False, with `out` released, when a task wrote other than it
// announced or the memory is refused.
bool BuildTaskStateImage(qnTaskBase* root, uint32_t header_value, qnSharedBufferRef& out);

// The Linux path of a file that a script names inside the save folder (both
// texts Shift-JIS, '\' or '/' separators), found beneath the save folder's
// base (core/save_folder.h). False for a save folder outside the base,
// an empty name, an absolute one, a drive letter or a ".." that would leave
// the folder.
bool BuildSaveFolderPath(const char* save_folder, const char* file_name, std::string& out);

// Builds the image and writes it to save folder / file name through a
// temporary file renamed over the old one, so a failed write keeps the
// previous file. False when nothing was written.
bool WriteTaskStateFile(qnTaskBase* root, const char* save_folder, const char* file_name, uint32_t header_value);

// A parsed state: the records in file order (parents before their children).
struct qnTaskStateRecord {
  std::string tag;
  std::string name;
  int32_t id = 0;
  uint32_t child_count = 0;
  uint32_t extra_size = 0;
  size_t extra_offset = 0;    // into the parsed bytes
  int32_t parent_index = -1;  // index of the parent record, -1 for the root
};

struct qnTaskStateImage {
  uint32_t record_size = 0;
  uint32_t header_value = 0;
  std::vector<qnTaskStateRecord> records;
};

enum class qnTaskStateError {
  kOk,
  kTooShort,  // shorter than the header
  kBadMagic,
  kSizeMismatch,     // S is not the number of bytes behind the header
  kRecordTruncated,  // a record header or its class data runs past S
  kChildCountLies,   // more children announced than bytes could hold
  kTrailingBytes,    // bytes behind the last record
};

// Reads a state whose records carry their class data size in the extra word
// (every class of the task system does). Every size and count is checked
// against the bytes before use; a state that fails leaves `out` empty.
qnTaskStateError ParseTaskState(const uint8_t* data, size_t size, qnTaskStateImage* out);
