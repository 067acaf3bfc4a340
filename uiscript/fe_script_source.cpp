// Loading: plain and packed images, includes, and the commit of a load's
// lines into the source.
#include "uiscript/fe_script_source.h"

#include <algorithm>
#include <cstring>
#include <iterator>
#include <memory>
#include <string>

#include "core/util_text.h"
#include "core/zlib_buffer.h"
#include "platform/os/game_name_parts.h"
#include "uiscript/fe_error_texts.h"
#include "uiscript/fe_format.h"
#include "uiscript/fe_include_name.h"
#include "uiscript/fe_normalise.h"
#include "uiscript/fe_packed_header.h"

// What a load carries down through nested includes: the files being loaded
// (to refuse a cycle) and what has been taken in so far (to bound the whole).
struct qnFEScriptSource::IncludeState {
  std::vector<std::string> open_files;
  uint64_t bytes = 0;
  uint64_t lines = 0;

  // Counts a file's text and lines; false once either limit is passed.
  bool Take(uint64_t more_bytes, uint64_t more_lines) {
    bytes += more_bytes;
    lines += more_lines;
    return bytes <= qn::kFEMaxSourceBytes && lines <= qn::kFEMaxSourceLines;
  }
  uint64_t LinesLeft() const { return lines < qn::kFEMaxSourceLines ? qn::kFEMaxSourceLines - lines : 0; }
};

namespace {

// The file-name part of a path, cut to 31 bytes on a character boundary:
// the name that line records carry.
void RecordFileName(const char* path, char (&out)[32]) {
  std::memset(out, 0, sizeof out);
  if (!path) return;
  // As the game wrote it: the records show it to the author.
  const std::string part(pf::GameNameLastPart(path));
  size_t used = 0;
  for (const char* p = part.c_str(); *p;) {
    const size_t n = qn::CharLength(p);
    if (used + n > sizeof out - 1) break;
    std::memcpy(out + used, p, n);
    used += n;
    p += n;
  }
}

// The text of a plain image: up to its first NUL or its end.
std::string_view PlainText(const uint8_t* data, size_t size) {
  const auto* text = reinterpret_cast<const char*>(data);
  const void* nul = std::memchr(text, 0, size);
  return {text, nul ? static_cast<size_t>(static_cast<const char*>(nul) - text) : size};
}

}  // namespace

qnFEScriptSource::qnFEScriptSource() : read_callback_(qn::ReadFEFileFromDisk) {}

void qnFEScriptSource::Clear() {
  lines_.clear();
  blocks_.clear();
  ++generation_;
}

int qnFEScriptSource::LoadFile(const char* name) {
  if (!read_callback_) {
    ReportLineError(-1, "%s", qn::fe_message::kNoReadCallback);
    return 0;
  }
  const char* shown = name ? name : "";
  const int64_t size = read_callback_(read_context_, shown, nullptr, 0);
  if (size < 0) {
    ReportLineError(-1, qn::fe_message::kReadFailed, qn::fe::Quote(shown).c_str());
    return 0;
  }
  if (static_cast<uint64_t>(size) > qn::kFEMaxSourceBytes) {
    ReportLineError(-1, qn::fe_message::kFileTooLarge, qn::fe::Quote(shown).c_str(), std::to_string(size).c_str(),
                    std::to_string(qn::kFEMaxSourceBytes).c_str());
    return 0;
  }
  // Eight zero bytes behind the text, as every reader of a script buffer expects.
  const uint64_t capacity = static_cast<uint64_t>(size) + 8;
  std::unique_ptr<uint8_t[]> buffer(new uint8_t[capacity]());
  const int64_t read = read_callback_(read_context_, shown, buffer.get(), capacity);
  // A file that grew since its size was asked for was not read at all.
  if (read < 0 || read > size) {
    ReportLineError(-1, qn::fe_message::kReadFailed, qn::fe::Quote(shown).c_str());
    return 0;
  }
  return Load(shown, buffer.get(), static_cast<size_t>(read), 1);
}

int qnFEScriptSource::Load(const char* name, const uint8_t* data, size_t size, int index_flag) {
  if (!data) return 0;
  const char* shown = name ? name : "";
  IncludeState state;
  state.open_files.push_back(qn::fe::IncludeKey(shown));
  std::vector<qnFESourceLine> loaded;
  if (!LoadImage(shown, data, size, state, loaded)) {
    ReportLineError(-1, qn::fe_message::kReadFailed, qn::fe::Quote(shown).c_str());
    return 0;
  }
  if (lines_.empty()) {
    lines_.swap(loaded);
  } else {
    lines_.insert(lines_.begin(), std::make_move_iterator(loaded.begin()), std::make_move_iterator(loaded.end()));
  }
  // Lines in front shift every position an earlier index holds, so an index
  // is always rebuilt over the whole source rather than left stale.
  if (index_flag || !blocks_.empty()) {
    BuildBlockIndex();
    for (const auto& [block_name, block] : blocks_) LinkConditionals(block);
  }
  ++generation_;
  return 1;
}

bool qnFEScriptSource::LoadImage(const char* name, const uint8_t* data, size_t size, IncludeState& state,
                                 std::vector<qnFESourceLine>& out) const {
  qnPackedFesHeader header{};
  const bool has_count = size >= offsetof(qnPackedFesHeader, unpacked_size);
  if (has_count) std::memcpy(&header, data, std::min(size, sizeof header));
  const bool packed =
      has_count && std::memcmp(header.magic, qn::kPackedFesMagic, sizeof header.magic) == 0 && header.packed_size > 0;
  if (!packed) {
    const std::string_view text = PlainText(data, size);
    // Counted before a line is made: a text of nothing but line breaks would
    // otherwise make millions of them first.
    if (!state.Take(text.size(), qn::fe::CountTextLines(text))) return false;
    std::vector<qnFESourceLine> mine;
    qn::fe::SplitTextLines(text, mine);
    char file[32];
    RecordFileName(name, file);
    // One-line conditionals add lines, which count against the same limit.
    size_t added = 0;
    if (!qn::fe::NormaliseLines(mine, file, static_cast<size_t>(state.LinesLeft()), &added)) return false;
    state.Take(0, added);
    ProcessIncludes(mine, state, out);
    return true;
  }

  // The header's sizes come from the file: the stream must lie inside the
  // image, the text must fit the limits, and the stream must yield exactly
  // the text it announces.
  if (size < sizeof header || header.packed_size > size - sizeof header) return false;
  if (header.unpacked_size > qn::kFEMaxSourceBytes) return false;
  const uint32_t unpacked = header.unpacked_size;
  std::unique_ptr<uint8_t[]> text(new uint8_t[static_cast<size_t>(unpacked) + 8]());
  const int32_t inflated = InflateBuffer(text.get(), unpacked, data + sizeof header, header.packed_size);
  if (inflated < 0 || static_cast<uint32_t>(inflated) != unpacked) return false;
  const std::string_view plain = PlainText(text.get(), unpacked);
  if (!state.Take(unpacked, qn::fe::CountTextLines(plain))) return false;
  std::vector<qnFESourceLine> mine;
  qn::fe::SplitTextLines(plain, mine);
  out.insert(out.end(), std::make_move_iterator(mine.begin()), std::make_move_iterator(mine.end()));
  return true;
}

void qnFEScriptSource::ProcessIncludes(std::vector<qnFESourceLine>& lines, IncludeState& state,
                                       std::vector<qnFESourceLine>& out) const {
  // Included lines go straight to the one output list, so a line nested n
  // includes deep is moved once, not n times.
  bool any = false;
  for (const qnFESourceLine& line : lines) any = any || line.text == "#INCLUDE";
  if (!any && out.empty()) {
    out.swap(lines);
    return;
  }
  bool listing = false;
  for (qnFESourceLine& line : lines) {
    if (line.text == "#INCLUDE") {
      listing = true;
      continue;
    }
    if (!line.text.empty() && line.text[0] == '#') listing = false;
    // A name that cannot be read stays as a line of the script.
    if (!listing || line.text.empty() || !ReadInclude(line, state, out)) out.push_back(std::move(line));
  }
}

bool qnFEScriptSource::ReadInclude(const qnFESourceLine& name_line, IncludeState& state,
                                   std::vector<qnFESourceLine>& out) const {
  const char* name = name_line.text.c_str();
  const qnFELineInfo* at = &name_line.info;
  if (!read_callback_) {
    ReportAt(at, qn::fe_message::kNoReadCallback);
    return false;
  }
  if (!qn::fe::IsConfinedIncludeName(name)) {
    ReportAt(at, qn::fe::FormatMessage(qn::fe_message::kReadFailed, qn::fe::Quote(name_line.text).c_str()));
    return false;
  }
  const std::string key = qn::fe::IncludeKey(name);
  if (std::find(state.open_files.begin(), state.open_files.end(), key) != state.open_files.end()) {
    ReportAt(at, qn::fe::FormatMessage(qn::fe_message::kIncludeCycle, qn::fe::Quote(name_line.text).c_str()));
    return false;
  }
  if (state.open_files.size() >= static_cast<size_t>(qn::kFEMaxIncludeDepth)) {
    ReportAt(at, qn::fe::FormatMessage(qn::fe_message::kIncludeTooDeep, qn::fe::Quote(name_line.text).c_str()));
    return false;
  }
  const int64_t size = read_callback_(read_context_, name, nullptr, 0);
  if (size < 0) {
    ReportAt(at, qn::fe::FormatMessage(qn::fe_message::kReadFailed, qn::fe::Quote(name_line.text).c_str()));
    return false;
  }
  // The includes of one script share its limit.
  const uint64_t room = qn::kFEMaxSourceBytes - std::min(state.bytes, qn::kFEMaxSourceBytes);
  if (static_cast<uint64_t>(size) > room) {
    ReportAt(at, qn::fe::FormatMessage(qn::fe_message::kFileTooLarge, qn::fe::Quote(name_line.text).c_str(),
                                       std::to_string(size).c_str(), std::to_string(room).c_str()));
    return false;
  }
  const uint64_t capacity = static_cast<uint64_t>(size) + 8;
  std::unique_ptr<uint8_t[]> buffer(new uint8_t[capacity]());
  const int64_t read = read_callback_(read_context_, name, buffer.get(), capacity);
  if (read < 0 || read > size) {
    ReportAt(at, qn::fe::FormatMessage(qn::fe_message::kReadFailed, qn::fe::Quote(name_line.text).c_str()));
    return false;
  }
  // A load that fails has added nothing to out.
  state.open_files.push_back(key);
  const bool loaded = LoadImage(name, buffer.get(), static_cast<size_t>(read), state, out);
  state.open_files.pop_back();
  if (!loaded) ReportAt(at, qn::fe::FormatMessage(qn::fe_message::kReadFailed, qn::fe::Quote(name_line.text).c_str()));
  return loaded;
}
