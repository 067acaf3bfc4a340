/*
 * Turns a task tree into one block of bytes, writes that block to a file in the save folder, and
 * parses such a block into a flat list of records. Building asks the root twice by message, first
 * for the size and then for the records, which go behind a small header. Parsing creates no tasks:
 * it only checks the bytes and links each record to its parent by index.
 */
#include "task/task_state_file.h"

#include <cstdio>
#include <cstring>

#include "core/save_folder.h"
#include "platform/os/fs_whole_file.h"
#include "task/task_base.h"
#include "task/task_numbers.h"

namespace {

// Low byte first whatever the host's order: 0x01020304 is stored as 04 03 02 01, and Get32 reads
// it back the same way.
void Put32(uint8_t* p, uint32_t v) {
  for (int i = 0; i < 4; ++i) p[i] = static_cast<uint8_t>(v >> (8 * i));
}

uint32_t Get32(const uint8_t* p) {
  return uint32_t{p[0]} | uint32_t{p[1]} << 8 | uint32_t{p[2]} << 16 | uint32_t{p[3]} << 24;
}

}  // namespace

bool BuildTaskStateImage(qnTaskBase* root, uint32_t header_value, qnSharedBufferRef& out) {
  out.Reset();
  qnTaskMessage size_query{root->id(), root->id(), kTaskMsgSaveSize, 0, 0, 0};
  intptr_t size = 0;
  root->Dispatch(&size_query, &size);
  // The answer slot starts at 0, so a root that leaves the query unanswered is refused here, as is
  // a size the header's 32-bit field cannot hold.
  if (size < static_cast<intptr_t>(qnTaskBase::kSaveRecordSize) || static_cast<uint64_t>(size) > 0xFFFFFFFFu)
    return false;
  const uint64_t total = uint64_t{kTaskStateHeaderSize} + static_cast<uint64_t>(size);
  uint8_t* bytes = out.Allocate(total);
  if (!bytes) return false;

  // Four bytes: the three letters and the literal's terminating zero, which ParseTaskState
  // compares too.
  std::memcpy(bytes, "QVZ", 4);
  Put32(bytes + 4, static_cast<uint32_t>(size));
  Put32(bytes + 8, header_value);
  Put32(bytes + 12, 0);
  Put32(bytes + 16, 0);

  qnTaskMessage write{root->id(), root->id(), kTaskMsgSaveWrite, size, TaskParam(bytes + kTaskStateHeaderSize), 0};
  intptr_t written = 0;
  root->Dispatch(&write, &written);
  // The header already carries the announced size, so an image with a different number of bytes
  // written is dropped.
  if (written != size) {
    out.Reset();
    return false;
  }
  return true;
}

// Uses the same two lookups as WriteTaskStateFile; out is empty whenever this returns false.
bool BuildSaveFolderPath(const char* save_folder, const char* file_name, std::string& out) {
  out.clear();
  qn::SaveFolderPlace place;
  std::string below;
  if (!save_folder || !file_name || !qn::FindSaveFolderPlace(save_folder, place) ||
      !qn::FindInSaveFolder(place, file_name, below))
    return false;
  out = place.base + "/" + below;
  return true;
}

bool WriteTaskStateFile(qnTaskBase* root, const char* save_folder, const char* file_name, uint32_t header_value) {
  if (!save_folder || !file_name) return false;
  qn::SaveFolderPlace place;
  std::string below;
  // The name is settled before the tree is asked for its state, so a refused name costs no
  // dispatch.
  if (!qn::FindSaveFolderPlace(save_folder, place) || !qn::FindInSaveFolder(place, file_name, below)) return false;
  qnSharedBufferRef image;
  if (!BuildTaskStateImage(root, header_value, image)) return false;

  const std::string_view bytes(reinterpret_cast<const char*>(image.data), image.size);
  // Written in the folder opened beneath the save folder's base: a link
  // swapped in since the name was checked cannot take the file elsewhere.
  const bool ok = pf::WriteWholeFileBeneath(place.base, below, bytes) == pf::WholeFileResult::kOk;
  image.Release();
  return ok;
}

// Records are read depth first: each child is followed by its own subtree before its next sibling.
// The caller's record list is filled only once the whole input has passed, so an error leaves it
// empty and both header fields 0.
qnTaskStateError ParseTaskState(const uint8_t* data, size_t size, qnTaskStateImage* out) {
  out->records.clear();
  out->record_size = out->header_value = 0;
  if (!data || size < kTaskStateHeaderSize) return qnTaskStateError::kTooShort;
  if (std::memcmp(data, "QVZ", 4) != 0) return qnTaskStateError::kBadMagic;
  const uint32_t s = Get32(data + 4);
  if (uint64_t{s} != uint64_t{size} - kTaskStateHeaderSize) return qnTaskStateError::kSizeMismatch;

  const uint64_t end = size;
  uint64_t pos = kTaskStateHeaderSize;
  // Children announced but not read yet, over the whole state: each needs at
  // least a record header, so a count the bytes cannot hold is refused at once
  // and the pending list never outgrows the input.
  uint64_t pending = 1;
  // An ancestor of the next record: its position in records, and how many of its children are
  // still to be read.
  struct Open {
    int32_t index;
    uint32_t left;
  };
  std::vector<Open> open;
  std::vector<qnTaskStateRecord> records;

  auto fail = [&](qnTaskStateError e) {
    out->records.clear();
    return e;
  };

  while (true) {
    int32_t parent_index = -1;
    // The first record is the root and keeps parent -1. Later ones belong to the innermost
    // ancestor that still owes a child; when none does, the tree is complete.
    if (!records.empty()) {
      while (!open.empty() && open.back().left == 0) open.pop_back();
      if (open.empty()) break;
      --open.back().left;
      parent_index = open.back().index;
    }
    if (pos + qnTaskBase::kSaveRecordSize > end) return fail(qnTaskStateError::kRecordTruncated);
    const uint8_t* r = data + pos;
    qnTaskStateRecord rec;
    // The fields are 16 and 32 bytes wide and may be full with no terminating zero, so the length
    // is bounded.
    rec.tag.assign(reinterpret_cast<const char*>(r), strnlen(reinterpret_cast<const char*>(r), 16));
    rec.name.assign(reinterpret_cast<const char*>(r + 16), strnlen(reinterpret_cast<const char*>(r + 16), 32));
    rec.id = static_cast<int32_t>(Get32(r + 48));
    rec.child_count = Get32(r + 52);
    rec.extra_size = Get32(r + 56);
    rec.parent_index = parent_index;
    pos += qnTaskBase::kSaveRecordSize;
    if (pos + rec.extra_size > end) return fail(qnTaskStateError::kRecordTruncated);
    rec.extra_offset = static_cast<size_t>(pos);
    pos += rec.extra_size;
    --pending;
    pending += rec.child_count;
    // A root with 3 children takes pending from 1 to 0 to 3, so three records' worth of bytes must
    // remain.
    if (pending * qnTaskBase::kSaveRecordSize > end - pos) return fail(qnTaskStateError::kChildCountLies);
    // Childless records are pushed too and popped on the next pass. The index is taken before
    // records grows, so it is this record's own position.
    open.push_back({static_cast<int32_t>(records.size()), rec.child_count});
    records.push_back(std::move(rec));
  }
  if (pos != end) return fail(qnTaskStateError::kTrailingBytes);
  out->record_size = s;
  out->header_value = Get32(data + 8);
  out->records = std::move(records);
  return qnTaskStateError::kOk;
}
