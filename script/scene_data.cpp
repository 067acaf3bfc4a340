/*
 * Holds one scene file in memory and answers lookups by scene and line number. Load reads the file
 * and hands it to SetFileImage, which unpacks the body, has ValidateBody check its regions and
 * only then fills in the offsets. For a single line, RecordOffset finds its record in the line
 * data, and PeekLineKind or TextAt reads it. Copies share the reference-counted body, and returned
 * texts are views into it that last only as long as it does.
 */
#include "script/scene_data.h"

#include <cstring>
#include <string>

#include "core/file_manager.h"
#include "core/shared_buffer.h"
#include "core/util_number.h"
#include "core/zlib_buffer.h"
#include "script/natives_texts_support.h"

namespace {

constexpr size_t kHeaderBytes = sizeof(qnSceneFileHeader);
constexpr size_t kBodyHeaderBytes = sizeof(qnSceneBodyHeader);

// The number of a 0xF1 line: an optional sign, then decimal or "0x"
// hexadecimal digits; a decimal number followed by "." gives the digits
// before the point. A text without a number gives 0.
int32_t SceneLineNumber(std::string_view text) {
  // A view need not end in a NUL, so the parser gets a terminated copy of at most 64 characters.
  // "12.75" fails the first parse, is cut to "12" and gives 12.
  std::string copy(text.substr(0, 64));
  int32_t value = 0;
  if (qn::ParseInteger(nullptr, copy.c_str(), &value)) return value;
  const size_t point = copy.find('.');
  if (point == std::string::npos) return 0;
  copy.resize(point);
  return qn::ParseInteger(nullptr, copy.c_str(), &value) ? value : 0;
}

}  // namespace

qnSceneData::~qnSceneData() { qn::ReleaseSharedBuffer(body_); }

qnSceneData::qnSceneData(const qnSceneData& other) { *this = other; }

qnSceneData& qnSceneData::operator=(const qnSceneData& other) {
  if (this == &other) return *this;
  // Both objects share one body instead of duplicating it, which works because a body is written
  // only before it is stored in body_.
  if (other.body_) qn::AddRefSharedBuffer(other.body_);
  qn::ReleaseSharedBuffer(body_);
  body_ = other.body_;
  body_size_ = other.body_size_;
  scene_count_ = other.scene_count_;
  table_at_ = other.table_at_;
  line_data_at_ = other.line_data_at_;
  line_data_size_ = other.line_data_size_;
  current_scene_ = other.current_scene_;
  current_line_ = other.current_line_;
  std::memcpy(current_name_, other.current_name_, sizeof current_name_);
  current_number_ = other.current_number_;
  return *this;
}

// Keeps current_name_ and current_number_, so they outlast a change of file; Clear wipes them too.
void qnSceneData::Reset() {
  qn::ReleaseSharedBuffer(body_);
  body_ = nullptr;
  body_size_ = 0;
  scene_count_ = 0;
  table_at_ = line_data_at_ = line_data_size_ = 0;
  current_scene_ = current_line_ = 0;
}

void qnSceneData::Clear() {
  Reset();
  current_name_[0] = '\0';
  current_number_ = 0;
}

int qnSceneData::Load(const char* path) {
  if (!path || !path[0]) return 0;
  // This call, without a buffer, asks for the size, and the second must read just as many bytes. A
  // failure before SetFileImage leaves the earlier file in place; SetFileImage drops it at once.
  const int32_t size = ReadWholeFile(kOpenModeFolderFirst, path, nullptr, 0);
  if (size <= 0 || uint64_t(size) > kHeaderBytes + uint64_t(qn::kSceneMaxBodyBytes)) return 0;
  uint8_t* file = static_cast<uint8_t*>(qn::AllocSharedBuffer(uint64_t(size)));
  if (!file) return 0;
  int ok = 0;
  const int32_t read = ReadWholeFile(kOpenModeFolderFirst, path, file, uint32_t(size));
  if (read == size && std::memcmp(file, qn::kSceneFileMagic, sizeof qn::kSceneFileMagic) == 0) {
    ok = SetFileImage(file, size_t(size));
  }
  qn::ReleaseSharedBuffer(file);
  return ok;
}

int qnSceneData::SetFileImage(const uint8_t* file, size_t file_size) {
  Reset();
  if (!file || file_size < kHeaderBytes) return 0;
  qnSceneFileHeader header;
  std::memcpy(&header, file, sizeof header);
  const int32_t packed = header.packed_size, unpacked = header.unpacked_size;
  if (packed < 0 || unpacked < int32_t(kBodyHeaderBytes) || uint32_t(unpacked) > qn::kSceneMaxBodyBytes ||
      uint32_t(packed) > qn::kSceneMaxBodyBytes)
    return 0;
  // A packed size of 0 means the body is stored plain: with an unpacked size of 5000 the file must
  // be the header plus exactly 5000 bytes.
  const uint64_t expected = kHeaderBytes + uint64_t(packed ? packed : unpacked);
  if (file_size != expected) return 0;

  uint8_t* body = static_cast<uint8_t*>(qn::AllocSharedBuffer(uint32_t(unpacked)));
  if (!body) return 0;
  if (packed) {
    // A stream that ends early or is damaged leaves part of the body unset.
    if (InflateBuffer(body, uint32_t(unpacked), file + kHeaderBytes, uint32_t(packed)) != unpacked) {
      qn::ReleaseSharedBuffer(body);
      return 0;
    }
  } else {
    std::memcpy(body, file + kHeaderBytes, size_t(unpacked));
  }
  // ValidateBody reads body_, so the body is stored before the check and dropped again by Reset if
  // it fails.
  body_ = body;
  body_size_ = uint32_t(unpacked);
  if (!ValidateBody(body_size_)) {
    Reset();
    return 0;
  }
  qnSceneBodyHeader fields;
  std::memcpy(&fields, body_, sizeof fields);
  scene_count_ = fields.scene_count;
  table_at_ = uint32_t(kBodyHeaderBytes) + uint32_t(fields.table_offset);
  line_data_at_ = uint32_t(kBodyHeaderBytes) + uint32_t(fields.data_offset);
  line_data_size_ = uint32_t(fields.data_size - fields.data_offset);
  return 1;
}

// Every region the body's fields name must lie inside the body: the
// directory, the line data and each scene's rows of the line-offset table.
bool qnSceneData::ValidateBody(uint32_t size) const {
  qnSceneBodyHeader f;
  std::memcpy(&f, body_, sizeof f);
  // Sums are made in 64 bits so that large fields cannot wrap and pass; negative fields are
  // refused before they are cast.
  const uint64_t base = kBodyHeaderBytes;
  if (f.scene_count < 0 || base + sizeof(qnSceneDirectoryRow) * uint64_t(f.scene_count) > size) return false;
  if (f.data_offset < 0 || f.data_size < f.data_offset || base + uint64_t(f.data_size) > size) return false;
  if (f.table_offset < 0 || base + uint64_t(f.table_offset) > size) return false;
  const uint64_t table = base + uint64_t(f.table_offset);
  for (int32_t s = 0; s < f.scene_count; ++s) {
    qnSceneDirectoryRow row;
    std::memcpy(&row, body_ + base + sizeof row * size_t(s), sizeof row);
    if (row.line_count < 0 || row.first_row < 0) return false;
    // Rows take 4 bytes each, so first_row 10 and line_count 5 need 60 bytes of table. The offsets
    // stored in them are checked by RecordOffset on use.
    if (table + 4 * (uint64_t(row.first_row) + uint64_t(row.line_count)) > size) return false;
  }
  return true;
}

int32_t qnSceneData::ReadInt32(size_t body_offset) const {
  int32_t v;
  std::memcpy(&v, body_ + body_offset, sizeof v);
  return v;
}

int32_t qnSceneData::LineCount(int32_t scene) const {
  // The scene number is not checked here, so callers must have done that.
  return ReadInt32(kBodyHeaderBytes + sizeof(qnSceneDirectoryRow) * size_t(scene));
}

int64_t qnSceneData::RecordOffset(int32_t scene, int32_t line) const {
  if (!body_ || scene < 0 || scene >= scene_count_ || line < 0 || line >= LineCount(scene)) return -1;
  const int32_t first = ReadInt32(kBodyHeaderBytes + sizeof(qnSceneDirectoryRow) * size_t(scene) + 4);
  const int32_t offset = ReadInt32(table_at_ + 4 * (size_t(first) + size_t(line)));
  if (offset < 0 || uint32_t(offset) >= line_data_size_) return -1;
  return offset;
}

std::string_view qnSceneData::TextAt(size_t record_offset) const {
  const uint8_t* data = body_ + line_data_at_;
  // A record is a length byte, that many bytes, then the text. At offset 100 with a length of 1,
  // the text starts at 102.
  const size_t start = record_offset + 1 + data[record_offset];
  // A text cut off by the end of the line data reads up to that end.
  if (start > line_data_size_) return std::string_view(reinterpret_cast<const char*>(data + line_data_size_), 0);
  const char* text = reinterpret_cast<const char*>(data + start);
  const size_t room = line_data_size_ - start;
  const void* nul = std::memchr(text, 0, room);
  return std::string_view(text, nul ? size_t(static_cast<const char*>(nul) - text) : room);
}

int32_t qnSceneData::PeekLineKind(int32_t scene, int32_t line) const {
  if (!body_) return -1;
  // A negative scene asks for the number of scenes, a negative line for the scene's line count;
  // the result is a kind only when neither is negative.
  if (scene < 0) return scene_count_;
  if (scene >= scene_count_) return -1;
  if (line < 0) return LineCount(scene);
  const int64_t at = RecordOffset(scene, line);
  if (at < 0) return -1;
  const uint8_t* record = body_ + line_data_at_ + at;
  // Only a record whose length byte is 1 has a kind, and that byte too must lie inside the line
  // data.
  if (record[0] != 1 || uint64_t(at) + 2 > line_data_size_) return -1;
  return record[1];
}

int32_t qnSceneData::GetLineKind(int32_t scene, int32_t line) {
  const int32_t kind = PeekLineKind(scene, line);
  // Counts leave here first, since one could equal a kind value. Past this line the record is
  // known to exist, so RecordOffset cannot give -1 below.
  if (scene < 0 || line < 0 || (kind != kSceneLineName && kind != kSceneLineNumber)) return kind;
  const std::string_view text = TextAt(size_t(RecordOffset(scene, line)));
  if (kind == kSceneLineName) {
    const size_t n = qn::WholeCharsWithin(text, kCurrentNameSize - 1);
    std::memcpy(current_name_, text.data(), n);
    current_name_[n] = '\0';
  } else {
    current_number_ = SceneLineNumber(text);
  }
  return kind;
}

std::string_view qnSceneData::GetLineText(int32_t scene, int32_t line) const {
  if (!body_) return {};
  // Negative numbers mean the current position here, not a count as in PeekLineKind.
  const int64_t at = RecordOffset(scene < 0 ? current_scene_ : scene, line < 0 ? current_line_ : line);
  if (at < 0) return {};
  return TextAt(size_t(at));
}
