/*
 * Restores an archive's directory in memory and serves reads of its entries through a fixed table
 * of handles. Open has ReadDirectory decode the entries and map upper-cased names to directory
 * indexes; OpenEntry looks a name up there, TakeHandle fills a free record, and ReadEntry moves
 * that record forward along the plain or the enciphered path. The name seed must be set before
 * Open, since names are restored during it.
 */
#include "core/archive.h"

#include <cstring>
#include <mutex>

#include "core/file_stream.h"
#include "core/random.h"
#include "core/util_text.h"
#include "platform/os/fs_file_beneath.h"
#include "platform/os/fs_info.h"
#include "platform/os/game_name_parts.h"

namespace qn {

std::string UpperCaseSjis(std::string_view text) {
  std::string out(text);
  StrToUpperSjis(out.data());
  return out;
}

}  // namespace qn

namespace {

std::string_view NameOf(const qnArchiveEntry& entry) { return {entry.name, strnlen(entry.name, kArchiveNameSize)}; }

bool IsKeyEntryName(std::string_view name) {
  return qn::UpperCaseSjis(name) == qn::UpperCaseSjis(kArchiveKeyEntryName);
}

}  // namespace

void qnArchive::SetNameSeed(const char* text) { name_seed_ = StringHash(text ? text : ""); }

int32_t qnArchive::Open(const char* path) {
  std::lock_guard<pf::CriticalSection> guard(lock_);
  // Destroy takes the same lock again, so lock_ has to be re-entrant. open_error_ is set ahead of
  // each step that can fail, and Destroy leaves it alone.
  Destroy();
  open_error_ = qn::ArchiveOpenError::kNotFound;
  // Looked at and opened beneath its folder, as every file a game names: a
  // link out of the game folder is missing, whatever lies where it leads.
  std::string base, below;
  pf::EntryLook look;
  if (!FindEngineFilePlace(path, base, below) || !pf::LookBeneath(base, below, look) ||
      look.kind != pf::PathKind::kFile)
    return 0;
  open_error_ = qn::ArchiveOpenError::kDamaged;
  if (!pf::OpenFileBeneath(file_, base, below, pf::FileAccess::kRead, pf::FileDisposition::kOpenExisting)) return 0;
  int64_t size = file_.Size();
  if (size < 0 || !ReadDirectory(static_cast<uint64_t>(size))) {
    Destroy();
    return 0;
  }
  // The archive is known by its file name as the game wrote it.
  name_ = pf::GameNameLastPart(path);
  open_error_ = qn::ArchiveOpenError::kNone;
  return 1;
}

bool qnArchive::ReadDirectory(uint64_t file_size) {
  uint8_t header[kArchiveHeaderSize];
  if (file_.ReadAt(header, sizeof(header), 0) != static_cast<int64_t>(sizeof(header))) return false;
  // Held in 64 bits so the product cannot wrap. In a file of 88 bytes a count of 2 passes (8 + 80
  // = 88), and a count of 3 (128) is refused before anything is allocated.
  uint64_t count = LoadLe32(header + 4);
  // The whole directory must lie inside the file: a lying count never sizes anything.
  uint64_t directory_bytes = count * kArchiveEntrySize;
  if (kArchiveHeaderSize + directory_bytes > file_size) return false;
  std::vector<uint8_t> raw(directory_bytes);
  if (file_.ReadAt(raw.data(), directory_bytes, kArchiveHeaderSize) != static_cast<int64_t>(directory_bytes)) {
    return false;
  }
  directory_.assign(count, qnArchiveEntry{});
  for (uint64_t i = 0; i < count; ++i) {
    const uint8_t* in = raw.data() + i * kArchiveEntrySize;
    qnArchiveEntry& entry = directory_[i];
    std::memcpy(entry.name, in, kArchiveNameSize);
    entry.name[kArchiveNameSize - 1] = '\0';
    entry.offset = LoadLe32(in + 32);
    entry.size = LoadLe32(in + 36);
  }
  uint32_t first_indexed = 0;
  // Tested before any name is unscrambled: entry 0 is stored plain, as its size is needed to make
  // the key for the others.
  enciphered_ = count > 0 && IsKeyEntryName(NameOf(directory_[0]));
  if (enciphered_) {
    // The data key: one draw of a generator seeded with the key entry's size.
    // A private generator, so the process-wide stream is left as it was.
    qn::MersenneTwister generator;
    generator.Seed(directory_[0].size);
    uint8_t key[4];
    StoreLe32(key, generator.Next());
    key_.SetKey(key, sizeof(key));
    for (uint32_t i = 1; i < count; ++i) {
      qnArchiveEntry& entry = directory_[i];
      // The index is added before deciphering, wrapping in 32 bits: entry 3 with a stored first
      // word of 0x10 deciphers 0x13. Both words form one block, so neither can be restored alone.
      uint32_t left = entry.offset + i, right = entry.size;
      uint8_t block[8];
      StoreLe32(block, left);
      StoreLe32(block + 4, right);
      key_.Decipher(block, block, 8);
      entry.offset = LoadLe32(block);
      entry.size = LoadLe32(block + 4);
      // The last byte is left out, so the NUL set above survives.
      qnCipherKey::UnscrambleName(entry.name, entry.name, kArchiveNameSize - 1, name_seed_ + i);
    }
    first_indexed = 1;
  }
  for (uint32_t i = 0; i < count; ++i) {
    qnArchiveEntry& entry = directory_[i];
    // Summed in 64 bits: offset 0xFFFFFFF0 plus size 0x20 gives 0x100000010, where 32 bits would
    // wrap to 0x10 and seem to fit.
    entry.usable = static_cast<uint64_t>(entry.offset) + entry.size <= file_size;
    if (i < first_indexed) continue;
    std::string upper = qn::UpperCaseSjis(NameOf(entry));
    std::memcpy(entry.name, upper.data(), upper.size());
    // An entry that cannot be read is not indexed, so a lookup goes on to
    // the next place that may hold the file.
    if (entry.usable) index_.emplace(std::move(upper), i);  // the first of equal names stays
  }
  return true;
}

const char* qnArchive::GetName() const {
  std::lock_guard<pf::CriticalSection> guard(lock_);
  return file_.IsOpen() ? name_.c_str() : nullptr;
}

// The caller must hold the lock. Unusable entries are refused here because OpenEntryByIndex does
// not go through the name index.
qnArchiveHandle* qnArchive::TakeHandle(uint32_t index, const char* name) {
  if (index >= directory_.size() || !directory_[index].usable) return nullptr;
  for (qnArchiveHandle& h : handles_) {
    if (h.tag == kArchiveHandleTag) continue;
    const qnArchiveEntry& entry = directory_[index];
    h.tag = kArchiveHandleTag;
    h.start = entry.offset;
    h.file_offset = entry.offset;
    h.position = 0;
    h.size = entry.size;
    h.name = name ? std::string(name) : std::string(NameOf(entry));
    h.index = index;
    return &h;
  }
  return nullptr;  // all 32 in use
}

qnArchiveHandle* qnArchive::OpenEntry(const char* name) {
  std::lock_guard<pf::CriticalSection> guard(lock_);
  if (!file_.IsOpen() || !name) return nullptr;
  auto it = index_.find(qn::UpperCaseSjis(name));
  return it == index_.end() ? nullptr : TakeHandle(it->second, name);
}

qnArchiveHandle* qnArchive::OpenEntryByIndex(uint32_t index) {
  std::lock_guard<pf::CriticalSection> guard(lock_);
  if (!file_.IsOpen()) return nullptr;
  return TakeHandle(index, nullptr);
}

// The pointer is compared with the table's bounds before the tag is read, so a pointer from
// elsewhere is not dereferenced.
bool qnArchive::IsOpenHandleLocked(const qnArchiveHandle* handle) const {
  if (!file_.IsOpen() || !handle) return false;
  // Only records of this archive's own table count.
  if (handle < handles_.data() || handle >= handles_.data() + handles_.size()) return false;
  return handle->tag == kArchiveHandleTag;
}

int32_t qnArchive::IsOpenHandle(const qnArchiveHandle* handle) const {
  std::lock_guard<pf::CriticalSection> guard(lock_);
  return IsOpenHandleLocked(handle) ? 1 : 0;
}

// Resetting the record frees it for a later open, so the caller must drop the pointer and any name
// obtained from it.
int32_t qnArchive::CloseEntry(qnArchiveHandle* handle) {
  std::lock_guard<pf::CriticalSection> guard(lock_);
  if (!IsOpenHandleLocked(handle)) return 0;
  *handle = qnArchiveHandle{};
  return 1;
}

// Keeps file_offset equal to start + position, which the reads rely on. n must not pass the
// entry's end.
void qnArchive::Advance(qnArchiveHandle& h, uint32_t n) {
  h.position += n;
  h.file_offset = h.start + h.position;
}

int64_t qnArchive::ReadPlain(uint8_t* out, qnArchiveHandle& h, uint32_t count) {
  int64_t n = file_.ReadAt(out, count, h.file_offset);
  if (n <= 0) return 0;
  Advance(h, static_cast<uint32_t>(n));
  return n;
}

// Splits a request into a partial block, a run of whole blocks and the plain tail. With size 21,
// cipher_end is 16; reading 14 bytes from position 5 takes 3 bytes of the first block, then 8
// bytes as one whole block, then 3 plain bytes.
int64_t qnArchive::ReadEnciphered(uint8_t* out, qnArchiveHandle& h, uint32_t count) {
  // Bytes below cipher_end are enciphered in whole blocks; a final short
  // block is plain.
  const uint32_t cipher_end = h.size & ~7u;
  uint32_t delivered = 0;
  while (delivered < count) {
    uint32_t want = count - delivered;
    if (h.position >= cipher_end) {
      int64_t n = ReadPlain(out + delivered, h, want);
      delivered += static_cast<uint32_t>(n);
      break;
    }
    uint32_t k = h.position % 8;
    if (k != 0 || want < 8) {
      // A piece of one block: read it whole, decipher, copy the bytes asked for.
      uint8_t block[8];
      // Blocks count from the entry's start, so stepping back k bytes lands on a block boundary.
      // The block ends at or before cipher_end, hence inside the entry.
      if (file_.ReadAt(block, 8, h.file_offset - k) != 8) break;
      key_.Decipher(block, block, 8);
      uint32_t take = 8 - k < want ? 8 - k : want;
      std::memcpy(out + delivered, block + k, take);
      Advance(h, take);
      delivered += take;
      continue;
    }
    // Whole blocks straight into the caller's buffer, deciphered in place.
    uint32_t span = cipher_end - h.position < want ? cipher_end - h.position : want;
    // Still at least 8, as position is on a block boundary below cipher_end and want is 8 or more,
    // so a pass that reads in full moves the loop on.
    span &= ~7u;
    int64_t n = file_.ReadAt(out + delivered, span, h.file_offset);
    // With span 24 and 20 bytes read, 16 are deciphered and counted; the position stops at the
    // start of the third block, so a later read can take it whole.
    uint32_t blocks = n > 0 ? static_cast<uint32_t>(n) & ~7u : 0;
    if (blocks) key_.Decipher(out + delivered, out + delivered, blocks);
    Advance(h, blocks);
    delivered += blocks;
    if (blocks != span) break;  // a short read delivers only whole blocks it got
  }
  return delivered;
}

int32_t qnArchive::ReadEntry(void* buffer, qnArchiveHandle* handle, uint32_t count) {
  std::lock_guard<pf::CriticalSection> guard(lock_);
  if (!IsOpenHandleLocked(handle) || count == 0 || !buffer) return 0;
  qnArchiveHandle& h = *handle;
  if (h.position >= h.size) return 0;
  uint32_t r = count < h.size - h.position ? count : h.size - h.position;
  if (r > INT32_MAX) r = INT32_MAX;
  auto* out = static_cast<uint8_t*>(buffer);
  int64_t n = enciphered_ ? ReadEnciphered(out, h, r) : ReadPlain(out, h, r);
  return static_cast<int32_t>(n);
}

int32_t qnArchive::SeekEntry(uint32_t position, qnArchiveHandle* handle) {
  std::lock_guard<pf::CriticalSection> guard(lock_);
  if (!IsOpenHandleLocked(handle)) return 0;
  // In a non-empty entry a seek to or past the end lands on the last byte: position 100 of 100
  // bytes becomes 99. The end itself is reached only by reading.
  handle->position = position >= handle->size ? handle->size - 1 : position;
  handle->file_offset = handle->start + handle->position;
  return static_cast<int32_t>(handle->position);
}

int32_t qnArchive::TellEntry(qnArchiveHandle* handle) {
  std::lock_guard<pf::CriticalSection> guard(lock_);
  return IsOpenHandleLocked(handle) ? static_cast<int32_t>(handle->position) : 0;
}

int32_t qnArchive::GetEntrySize(qnArchiveHandle* handle) {
  std::lock_guard<pf::CriticalSection> guard(lock_);
  return IsOpenHandleLocked(handle) ? static_cast<int32_t>(handle->size) : 0;
}

const char* qnArchive::GetEntryName(char* buffer, size_t capacity, qnArchiveHandle* handle) {
  std::lock_guard<pf::CriticalSection> guard(lock_);
  if (!IsOpenHandleLocked(handle)) return nullptr;
  if (buffer && capacity) {
    // One byte is kept for the NUL: capacity 8 takes 7 bytes of a longer name. The returned
    // pointer gives the handle's full name either way.
    size_t n = handle->name.size() < capacity - 1 ? handle->name.size() : capacity - 1;
    std::memcpy(buffer, handle->name.data(), n);
    buffer[n] = '\0';
  }
  return handle->name.c_str();
}

int32_t qnArchive::HasEntry(const char* name) const {
  std::lock_guard<pf::CriticalSection> guard(lock_);
  return name && index_.count(qn::UpperCaseSjis(name)) ? 1 : 0;
}

bool qnArchive::HasCutShortEntry(const char* name) const {
  std::lock_guard<pf::CriticalSection> guard(lock_);
  if (!name) return false;
  const std::string wanted = qn::UpperCaseSjis(name);
  // Names from the first indexed entry on are upper-cased; the key entry is
  // no game file.
  for (size_t i = enciphered_ ? 1 : 0; i < directory_.size(); ++i) {
    // True even when a usable entry of the same name exists elsewhere in the directory.
    if (!directory_[i].usable && NameOf(directory_[i]) == wanted) return true;
  }
  return false;
}

const qnArchiveEntry* qnArchive::GetDirectoryEntry(uint32_t index) const {
  std::lock_guard<pf::CriticalSection> guard(lock_);
  return index < directory_.size() ? &directory_[index] : nullptr;
}

// name_seed_ is left alone, so one SetNameSeed serves later opens too.
void qnArchive::Destroy() {
  std::lock_guard<pf::CriticalSection> guard(lock_);
  index_.clear();
  directory_.clear();
  file_.Close();
  handles_.fill(qnArchiveHandle{});
  name_.clear();
  enciphered_ = false;
}
