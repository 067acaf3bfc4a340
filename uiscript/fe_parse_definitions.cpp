// The KEYBLOCK, DEFINE and SUBCOMMAND blocks.
#include <string>
#include <string_view>

#include "core/util_number.h"
#include "script/natives_resource_path.h"
#include "uiscript/fe_error_texts.h"
#include "uiscript/fe_format.h"
#include "uiscript/fe_line_words.h"
#include "uiscript/fe_motion_channels.h"
#include "uiscript/fe_object_reference.h"
#include "uiscript/fe_object_types.h"
#include "uiscript/fe_script_context.h"

namespace {

// The integer a whole word gives, or false.
bool ReadInteger(std::string_view word, int32_t* value) { return qn::fe::ReadIntegerList(word, value, 1) == 1; }

}  // namespace

// Fills key_blocks_ from one header and its lines. The header's second word is the number of
// grids; each line then gives a grid's number, its size list and its link list. The old blocks go
// first, so a missing header or a bad count leaves the list empty and returns 0.
int qnFEScriptContext::ParseKeyBlocks() {
  key_blocks_.clear();
  const char* header = source_.GetBlockLine("KEYBLOCK", 0, nullptr, 0);
  if (!header) return 0;
  const std::vector<std::string_view> head = qn::fe::SplitWords(header);
  int32_t count = 0;
  if (head.size() < 2 || !ReadInteger(head[1], &count) || count < 1) return 0;
  // Tested before the assign below, so a number in a script cannot size the vector past the limit.
  // reading_line_ holds the header's line just for this report.
  if (count > qn::kFEMaxKeyBlocks) {
    reading_line_ = source_.LineIndexOf("KEYBLOCK", 0);
    ReportAtReadingLine(qn::fe_message::kBadElementCount, qn::fe::Quote(header).c_str());
    reading_line_ = -1;
    return 0;
  }
  // A grid that no line describes keeps these values: no columns, no rows and -1 for its four
  // links.
  key_blocks_.assign(static_cast<size_t>(count), qnFEKeyBlock{0, 0, -1, -1, -1, -1});
  const int32_t length = source_.BlockLength("KEYBLOCK");
  for (int32_t n = 1; n < length; ++n) {
    const char* line = source_.GetBlockLine("KEYBLOCK", n, nullptr, 0);
    // A missing line or a second header ends the block here, whereas ParseDefines and
    // ParseSubcommands skip such a line and go on.
    if (!line || line[0] == '#') break;
    const std::vector<std::string_view> words = qn::fe::SplitWords(line);
    int32_t grid = -1;
    // Grid numbers run from 0 to count - 1: with a count of 3, a line for grid 3 is passed over
    // without a report.
    if (words.empty() || !ReadInteger(words[0], &grid) || grid < 0 || grid >= count) continue;
    qnFEKeyBlock& block = key_blocks_[static_cast<size_t>(grid)];
    if (words.size() < 2) continue;
    int32_t size[2];
    const int sizes = qn::fe::ReadIntegerList(words[1], size, 2);
    // Each part is stored as far as the line gives it. A size list with one number sets the
    // columns and ends the line, so its links are not read either.
    if (sizes >= 1) block.columns = size[0];
    if (sizes < 2) continue;
    block.rows = size[1];
    if (words.size() < 3) continue;
    int32_t links[4];
    const int linked = qn::fe::ReadIntegerList(words[2], links, 4);
    int32_t* fields[4] = {&block.up, &block.down, &block.left, &block.right};
    // The list runs up, down, left, right. Two numbers set up and down and leave the other two
    // links as they were.
    for (int i = 0; i < linked; ++i) *fields[i] = links[i];
  }
  return 1;
}

// Creates the objects the block names, as children of the root. A line gives a type word and then
// a reference whose bracket is the number of elements. A bad line is reported and skipped, and the
// lines after it still count.
int qnFEScriptContext::ParseDefines() {
  SelectScope();
  const int32_t length = source_.BlockLength("DEFINE");
  for (int32_t n = 1; n < length; ++n) {
    const char* line = source_.GetBlockLine("DEFINE", n, nullptr, 0);
    if (!line || line[0] == '#') continue;
    reading_line_ = source_.LineIndexOf("DEFINE", n);
    const std::vector<std::string_view> words = qn::fe::SplitWords(line);
    if (words.empty()) {
      source_.ReportError(qn::fe_message::kBadDefinition, "DEFINE", qn::fe::Quote(line).c_str());
      continue;
    }
    // A string_view need not end in a null, so the word is copied into a string before its c_str()
    // is passed on.
    const int32_t type = qn::fe::FindObjectType(std::string(words[0]).c_str());
    if (type < 0) {
      source_.ReportError(qn::fe_message::kUnknownObjectType, qn::fe::Quote(line).c_str());
      continue;
    }
    std::string name;
    int32_t count = 0;
    if (words.size() < 2 || !ParseObjectReference(std::string(words[1]).c_str(), &name, &count) ||
        name.size() >= qn::kFEObjectNameSize) {
      source_.ReportError(qn::fe_message::kBadObjectName, qn::fe::Quote(line).c_str());
      continue;
    }
    // -1 is an explicit [-1] on a name that has several elements.
    if (count == -1) {
      source_.ReportError(qn::fe_message::kBadElementCount, qn::fe::Quote(line).c_str());
      continue;
    }
    // Any other count below 0 or beyond the limits would allocate, or loop,
    // without end.
    if (count == 0) count = 1;
    // The order of the tests matters. The range is checked before the cast, which would turn a
    // negative count into a huge one, and nothing is defined unless TakeParseElements agrees to
    // the count.
    if (count < 0 || count > qn::kFEMaxElementsPerName || !TakeParseElements(static_cast<uint64_t>(count)) ||
        !DefineAndName(name.c_str(), type, count, objects_.root())) {
      ReportAtReadingLine(qn::fe_message::kBadElementCount, qn::fe::Quote(line).c_str());
    }
  }
  // The continue paths leave reading_line_ set; the next line overwrites it, and this ends its use
  // after the last one.
  reading_line_ = -1;
  return 1;
}

namespace {

// Reads one #SUBCOMMAND line into the record; false when the line is not a
// definition that fits the record (the caller reports it).
bool ReadSubcommand(const std::vector<std::string_view>& words, const qnFEScriptSource& source,
                    qnFESubcommand* record) {
  char resolved[260];
  // words[2] exists because ParseSubcommands refuses lines of fewer than three words.
  const std::string file(words[2]);
  if (!qn::ResolveScriptResourcePath(file.c_str(), "mot", resolved, sizeof resolved)) return false;
  if (!record->motion_file.Assign(resolved)) return false;

  // Finds the ':' that parts channels from values. In "continue m f a b : [0] 5" the ':' is word
  // 5, so words 3 and 4 are slots 0 and 1, and the values start at word 6.
  size_t w = 3;
  while (w < words.size() && words[w] != ":") ++w;
  // Without a ':' word the subcommand has no channels and no values.
  if (w == words.size()) return true;
  // Checked before the first slot is written, which keeps every slot number below
  // kFEMaxSubcommandSlots. The values get the same test below.
  if (w - 3 > static_cast<size_t>(qn::kFEMaxSubcommandSlots)) return false;
  for (size_t i = 3; i < w; ++i) {
    const int32_t slot = record->channel_count++;
    const std::string word(words[i]);
    std::string name;
    std::string bracket;
    if (!qn::fe::SplitObjectReference(word.c_str(), &name, &bracket, &source)) return false;
    const int32_t channel = qn::fe::FindMotionChannel(name.c_str());
    if (channel < 0) {
      // The slot stays: later values may still name it by number.
      source.ReportError(qn::fe_message::kUndefinedChannel, qn::fe::Quote(word).c_str());
      continue;
    }
    record->channel_ids[slot] = channel;
    // The text in the channel's brackets becomes the slot's default; one too long for the field
    // refuses the whole line.
    if (!record->default_texts[slot].Assign(bracket)) return false;
  }

  if (words.size() - (w + 1) > static_cast<size_t>(qn::kFEMaxSubcommandSlots)) return false;
  for (size_t i = w + 1; i < words.size(); ++i) {
    const std::string_view word = words[i];
    const int32_t v = record->value_count++;
    int32_t kind = kFEValueLiteral;
    int32_t number = 0;
    if (word.size() >= 2 && word.front() == '[' && word.back() == ']') {
      // An argument names the slot whose channel computes it: the slot must
      // be one the line declared.
      int32_t slot = -1;
      // With two channels declared, [0] and [1] pass and [2] refuses the line. A slot whose
      // channel was unknown still counts as declared.
      if (!ReadInteger(word.substr(1, word.size() - 2), &slot) || slot < 0 || slot >= record->channel_count) {
        return false;
      }
      kind = kFEValueArgument;
      number = slot;
    } else if (word == "CA") {
      kind = kFEValueAlpha;
    } else if (word == "cxb") {
      kind = kFEValueBlue;
    } else if (word == "cxg") {
      kind = kFEValueGreen;
    } else if (word == "cxr") {
      kind = kFEValueRed;
    } else if (word == "cxa") {
      kind = kFEValueAlphaKey;
    } else {
      // A word that matches none of the forms above is taken as a literal; none is refused here.
      number = qn::TextToInt(std::string(word).c_str());
    }
    // The named words leave number at 0, since their kind says it all.
    record->value_kinds[v] = kind;
    record->value_numbers[v] = number;
  }
  return true;
}

}  // namespace

// Adds each definition to subcommands_ under its second word. The map is not cleared first, so
// names already in it stay as they are.
int qnFEScriptContext::ParseSubcommands() {
  const int32_t length = source_.BlockLength("SUBCOMMAND");
  for (int32_t n = 1; n < length; ++n) {
    const char* line = source_.GetBlockLine("SUBCOMMAND", n, nullptr, 0);
    // A repeated header joins its lines to the block; it defines nothing.
    if (!line || line[0] == '#') continue;
    const std::vector<std::string_view> words = qn::fe::SplitWords(line);
    if (words.size() < 3) {
      source_.ReportError(qn::fe_message::kBadDefinition, "SUBCOMMAND", qn::fe::Quote(line).c_str());
      continue;
    }
    // Must start zeroed: ReadSubcommand counts its slots and values up from the record's own
    // counters.
    qnFESubcommand record{};
    if (words[0] == "oneshot") {
      record.continue_flag = 0;
    } else if (words[0] == "continue") {
      record.continue_flag = 1;
    } else {
      source_.ReportError(qn::fe_message::kUnknownMotionType, qn::fe::Quote(words[0]).c_str());
      continue;
    }
    // A refused line may have filled part of the record, which is dropped here and never reaches
    // the map.
    if (!ReadSubcommand(words, source_, &record)) {
      source_.ReportError(qn::fe_message::kBadDefinition, "SUBCOMMAND", qn::fe::Quote(line).c_str());
      continue;
    }
    // A later definition of a name keeps the first.
    subcommands_.emplace(std::string(words[1]), record);
  }
  return 1;
}
