// qnFEScriptSource: the text of one UI script as the parser and the executor
// read it. Loading normalises the lines (comments, blanks, one-line
// conditionals), replaces #INCLUDE lists by the files they name, groups the
// lines into blocks under their '#' header lines and links each line of a
// block to the line that runs after it. Everything later reads the script
// through the block index: line n of block B, the line after it, word k.
//
// Words are separated by single spaces and never quoted; inside parentheses
// the loader removes every space, so an expression is one word.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "uiscript/fe_line_info.h"

class qnStrVarTable;

// Reads a script file: the file's size in bytes, or -1 when it cannot be
// read. The file is read into destination only when one is given and
// destination_size holds the whole file.
using qnFEReadCallback = int64_t (*)(void* context, const char* name, uint8_t* destination, uint64_t destination_size);
// Receives one formatted error line.
using qnFEErrorCallback = void (*)(void* context, const char* message);

namespace qn {

// The capacity of the word and line buffers the parser and executor use.
inline constexpr size_t kFEWordSize = 512;
// What one load takes in, counting every included file (each time it is
// included): a text beyond either limit is refused rather than allocated.
inline constexpr uint64_t kFEMaxSourceBytes = 16ull << 20;
inline constexpr uint64_t kFEMaxSourceLines = 262144;
// How deep #INCLUDE lists may nest.
inline constexpr int kFEMaxIncludeDepth = 32;

// Reads the name as a disk file below the current folder (the game folder).
// Names that are absolute or climb out with ".." are not read.
int64_t ReadFEFileFromDisk(void* context, const char* name, uint8_t* destination, uint64_t destination_size);

}  // namespace qn

class qnFEScriptSource {
 public:
  qnFEScriptSource();
  qnFEScriptSource(const qnFEScriptSource&) = delete;
  qnFEScriptSource& operator=(const qnFEScriptSource&) = delete;

  void SetReadCallback(qnFEReadCallback callback, void* context) {
    read_callback_ = callback;
    read_context_ = context;
  }
  void SetErrorCallback(qnFEErrorCallback callback, void* context) {
    error_callback_ = callback;
    error_context_ = context;
  }
  // Attached, every word read with GetWordExpanded and every line copied out
  // by GetBlockLine has its "$str<n>" references replaced. Not owned.
  void SetStrVarTable(const qnStrVarTable* table) { str_vars_ = table; }

  // Deletes every line and the block index.
  void Clear();

  // Reads the file through the read callback and loads it with the block
  // index. 0 (and the source unchanged) when it cannot be read or loaded.
  int LoadFile(const char* name);
  // Loads a script image of `size` bytes: plain text (up to its first NUL) or
  // the packed form. The lines go in front of any lines already held; with
  // index_flag the block index is built and every block's conditionals are
  // linked. 0 (and the source unchanged) for a packed image that is damaged
  // or too large.
  int Load(const char* name, const uint8_t* data, size_t size, int index_flag);

  int HasBlock(const char* block) const;
  // The record of line n of the block; null when the block is absent or n is
  // not below its length.
  const qnFELineInfo* GetLineInfo(const char* block, int32_t n) const;
  // The number of lines of the block (header included); 0 when absent.
  int32_t BlockLength(const char* block) const;
  // The text of line n of the block, or null. With a destination the text is
  // also copied there (expanded when a string-variable table is attached);
  // a text that does not fit gives null, and is reported only the first time
  // its line is found too long.
  const char* GetBlockLine(const char* block, int32_t n, char* destination, size_t capacity) const;
  // Where line n of the block stands among all lines (for ReportLineError);
  // -1 when the block is absent or n is not below its length.
  int32_t LineIndexOf(const char* block, int32_t n) const;
  // The line that runs after line n of the block, -1 when the block ends.
  int32_t NextLine(const char* block, int32_t n) const;

  // Copies word k (from 0) of the text into the destination, followed by two
  // NUL bytes. 0 when the text has fewer than k + 1 words, and (reported)
  // when the word does not fit; the destination is then empty.
  int GetWord(const char* text, int32_t k, char* destination, size_t capacity) const;
  // GetWord, then the string-variable references expanded in place.
  int GetWordExpanded(const char* text, int32_t k, char* destination, size_t capacity) const;
  // The words of a line in turn: *at is where the next one starts (0 for
  // word 0). Copies and expands it as GetWordExpanded does and moves *at to
  // the word after it, so reading every word this way scans the line once
  // (GetWord finds word k from the line's start). 0, with *at left, when no
  // word starts there or the word does not fit.
  int NextWordExpanded(const char* text, size_t* at, char* destination, size_t capacity) const;
  // Where word 2 begins (just after the second space); -1 when the text ends first.
  static int32_t OffsetAfterTwoWords(const char* text);

  void ReportError(const char* format, ...) const __attribute__((format(printf, 2, 3)));
  // Prefixes "file (line) : " of the line (an index into all lines), or
  // formats "[NO FILE] (?) : message" when there is no such line.
  void ReportLineError(int32_t line, const char* format, ...) const __attribute__((format(printf, 3, 4)));

  // Changes whenever the lines or the block index change (a load, a clear),
  // so a reader may keep what it found in the blocks until then.
  uint64_t generation() const { return generation_; }

  // Every line of the source in order, with its record.
  int32_t LineCount() const { return static_cast<int32_t>(lines_.size()); }
  const char* LineText(int32_t index) const;
  const qnFELineInfo* LineInfo(int32_t index) const;

 private:
  struct IncludeState;
  using BlockIndex = std::map<std::string, std::vector<int32_t>, std::less<>>;

  // Lines of a plain text, normalised and with their includes expanded.
  // Appends the lines of a script image (plain or packed), includes
  // expanded; false, with nothing appended, for a damaged packed image or
  // one over the limits (not reported here).
  bool LoadImage(const char* name, const uint8_t* data, size_t size, IncludeState& state,
                 std::vector<qnFESourceLine>& out) const;
  // Moves the lines to out, the files each #INCLUDE list names in place of
  // its name lines.
  void ProcessIncludes(std::vector<qnFESourceLine>& lines, IncludeState& state, std::vector<qnFESourceLine>& out) const;
  // Appends the lines of one included file; false (reported at the name's
  // line) when it cannot be read.
  bool ReadInclude(const qnFESourceLine& name_line, IncludeState& state, std::vector<qnFESourceLine>& out) const;
  void ReportAt(const qnFELineInfo* at, const std::string& message) const;
  // Copies the word that starts at `start` of the text (GetWord's forms and
  // report); the offset just past it, or npos when it does not fit.
  size_t CopyWordAt(const char* text, size_t start, char* destination, size_t capacity) const;
  // Expands the copied word in place; false (reported, destination empty)
  // when the expansion does not fit.
  bool ExpandWord(const char* text, char* destination, size_t capacity) const;
  // The text with its string-variable references expanded into the
  // destination; false when the result does not fit (destination untouched).
  bool Expand(const char* text, char* destination, size_t capacity) const;
  // What word 0 of a line means to the conditional linking.
  enum class LineKind { kNoWord, kIf, kElse, kEndif, kOther };
  LineKind ClassifyLine(const std::string& text) const;
  void BuildBlockIndex();
  void LinkConditionals(const std::vector<int32_t>& block);
  const std::vector<int32_t>* FindBlock(const char* block) const;

  std::vector<qnFESourceLine> lines_;
  BlockIndex blocks_;
  qnFEReadCallback read_callback_;
  void* read_context_ = nullptr;
  qnFEErrorCallback error_callback_ = nullptr;
  void* error_context_ = nullptr;
  const qnStrVarTable* str_vars_ = nullptr;
  uint64_t generation_ = 0;
};
