// qnSceneData: a loaded scene file, the story text that scripts show line by
// line. A scene file holds any number of scenes, each an ordered list of
// lines; a line is a short code and a Shift-JIS text.
//
// Scene file (little-endian):
//   qnSceneFileHeader  "VelScene", int32 packed size P (0 = stored), int32
//                      unpacked size U
//   body               P bytes of one zlib stream that inflates to U bytes,
//                      or the U bytes themselves; the file is exactly 16 + P
//                      (packed) or 16 + U (stored) bytes long
// Body (U bytes; T and L count from body offset 16):
//   qnSceneBodyHeader  int32 D (bytes from offset 16 to the end of the line
//                      data), int32 scene count S, int32 T, int32 L
//   16                 S x qnSceneDirectoryRow {int32 line count, int32 first
//                      row in the line-offset table}
//   16 + T             int32 per line: the line record's offset in the line data
//   16 + L             line data, D - L bytes
// Line record: uint8 code length n, n code bytes, the text up to its NUL.
// A line whose code length is 1 has the code byte as its kind.
//
// Every field of the body is checked against U when the file is taken, and
// every record read stays inside the line data, so a damaged file is
// refused or reads as missing lines, never outside the body.
//
// The body is a refcounted shared buffer: a copy of the object shares it.
// The object has no lock; it belongs to the game thread.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

struct qnSceneFileHeader {
  char magic[8];
  int32_t packed_size;
  int32_t unpacked_size;
};
static_assert(sizeof(qnSceneFileHeader) == 16);

struct qnSceneBodyHeader {
  int32_t data_size;     // D
  int32_t scene_count;   // S
  int32_t table_offset;  // T
  int32_t data_offset;   // L
};
static_assert(sizeof(qnSceneBodyHeader) == 16);

struct qnSceneDirectoryRow {
  int32_t line_count;
  int32_t first_row;
};
static_assert(sizeof(qnSceneDirectoryRow) == 8);

// Line codes that the engine itself reads; every other code is the script's.
enum qnSceneLineCode : uint8_t {
  kSceneLineMessage = 0x20,      // a message text: readers join these into a scene's text
  kSceneLineSpeaker = 0x21,      // a speaker: readers join these into a scene's speaker
  kSceneLineHistoryNote = 0x30,  // lines a history screen reads one by one (native 383)
  kSceneLineName = 0xF0,         // reading it sets the current name
  kSceneLineNumber = 0xF1,       // reading it sets the current number
};

namespace qn {
inline constexpr char kSceneFileMagic[8] = {'V', 'e', 'l', 'S', 'c', 'e', 'n', 'e'};
// No real story comes near this; a larger size field is damage.
inline constexpr uint32_t kSceneMaxBodyBytes = 64u << 20;
// A line text as one to copy: the empty text for a line that has none.
inline std::string_view OrEmpty(std::string_view text) { return text.data() ? text : std::string_view(""); }
}  // namespace qn

class qnSceneData {
 public:
  static constexpr size_t kCurrentNameSize = 260;

  qnSceneData() = default;
  ~qnSceneData();
  qnSceneData(const qnSceneData& other);
  qnSceneData& operator=(const qnSceneData& other);

  // Reads a resolved resource path through the file manager (the override
  // folder first, then the archives). A missing or empty file, or one
  // without the magic, fails and leaves the object as it was; a file refused
  // later leaves it empty. 1 or 0.
  int Load(const char* path);
  // Takes a whole scene file (header included; the magic is Load's to
  // check). A size field that does not match the file's size, a stream that
  // does not inflate to U bytes or a body whose fields point outside it
  // fails and leaves the object empty. 1 or 0.
  int SetFileImage(const uint8_t* file, size_t file_size);
  // Releases the body; the object is empty as when made.
  void Clear();
  bool loaded() const { return body_ != nullptr; }

  // Scene < 0: the scene count. Line < 0: that scene's line count. Else the
  // code of a line whose code length is 1 (0-255); -1 for anything out of
  // range, not loaded, or any other code length. Lines of code 0xF0 and 0xF1
  // set the current name and number.
  int32_t GetLineKind(int32_t scene, int32_t line);
  // As GetLineKind, setting nothing: for readers that must not change the
  // game's current name and number.
  int32_t PeekLineKind(int32_t scene, int32_t line) const;
  // The line's text (up to its NUL or the end of the line data); a negative
  // scene or line means the current one. A null data() when there is none.
  std::string_view GetLineText(int32_t scene, int32_t line) const;

  int32_t scene_count() const { return scene_count_; }
  int32_t current_scene() const { return current_scene_; }
  int32_t current_line() const { return current_line_; }
  const char* current_name() const { return current_name_; }
  int32_t current_number() const { return current_number_; }

 private:
  // The record of a line, as an offset in the line data; -1 when the scene,
  // the line or the offset is out of range.
  int64_t RecordOffset(int32_t scene, int32_t line) const;
  int32_t LineCount(int32_t scene) const;
  int32_t ReadInt32(size_t body_offset) const;
  std::string_view TextAt(size_t record_offset) const;
  bool ValidateBody(uint32_t size) const;
  void Reset();

  uint8_t* body_ = nullptr;  // a shared buffer of body_size_ bytes, or null
  uint32_t body_size_ = 0;
  int32_t scene_count_ = 0;
  uint32_t table_at_ = 0;  // body offsets
  uint32_t line_data_at_ = 0;
  uint32_t line_data_size_ = 0;
  int32_t current_scene_ = 0;
  int32_t current_line_ = 0;
  char current_name_[kCurrentNameSize] = {};
  int32_t current_number_ = 0;
};
