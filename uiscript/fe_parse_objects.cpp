// The OBJECT block: parameter header lines, value lines, and handing each
// line's values to the objects it names.
#include <string>
#include <string_view>

#include "uiscript/fe_error_texts.h"
#include "uiscript/fe_format.h"
#include "uiscript/fe_line_words.h"
#include "uiscript/fe_object_params.h"
#include "uiscript/fe_object_reference.h"
#include "uiscript/fe_script_context.h"

namespace {

// Stores the integer and sets the flag when the word parses.
void ReadInt(std::string_view word, int32_t* field, uint32_t* flags, uint32_t flag) {
  // Read into a local first, so a word that does not parse leaves the field at its preset value,
  // such as 255 for blend.
  int32_t value = 0;
  if (qn::fe::ReadIntegerList(word, &value, 1) != 1) return;
  *field = value;
  *flags |= flag;
}

}  // namespace

// Turns a header line into the column layout that ParseParameterLine reads values by. The first
// word, the '#' one, is skipped, and ids holds the known parameters packed from 0. A null line
// leaves count at 0, which the callers take as no layout.
void qnFEScriptContext::ParseParameterHeader(const char* line, qnFEParamHeader* header) const {
  header->count = 0;
  for (int32_t& id : header->ids) id = -1;
  if (!line) return;
  const std::vector<std::string_view> words = qn::fe::SplitWords(line);
  for (size_t w = 1; w < words.size(); ++w) {
    // After 60 known parameters one more word is reported and ends the read; the 60 already stored
    // stay in use.
    if (header->count == qn::kFEMaxParameters) {
      source_.ReportError(qn::fe_message::kTooManyParameters, qn::fe::Quote(line).c_str());
      return;
    }
    const std::string word(words[w]);
    const int32_t id = qn::fe::LookupObjectParameter(word.c_str());
    if (id < 0) {
      source_.ReportError(qn::fe_message::kUnknownParameter, qn::fe::Quote(word).c_str());
      continue;
    }
    header->ids[header->count++] = id;
  }
}

// Reads one value line by the header's layout. The record, name and index are reset before the
// first return, so a caller that reuses them sees nothing of an earlier line. False means a null
// or blank line or a bad object reference; a bad value only leaves its own flag unset. An index of
// -1 stands for all elements of the name.
bool qnFEScriptContext::ParseParameterLine(const qnFEParamHeader& header, const char* line,
                                           qnFEScriptParamRecord* record, std::string* name, int32_t* index) {
  *record = {};
  record->blend = 255;
  name->clear();
  *index = -1;
  if (!line) return false;
  const std::vector<std::string_view> words = qn::fe::SplitWords(line);
  if (words.empty()) return false;
  if (!ParseObjectReference(std::string(words[0]).c_str(), name, index)) return false;

  uint32_t& flags = record->flags;
  // A text too long for its field leaves the field and its flag unset.
  auto text = [&](auto& field, std::string_view word, uint32_t flag) {
    // The fields are fixed texts of different sizes, hence the auto parameter.
    if (field.Assign(word)) {
      flags |= flag;
    } else {
      ReportAtReadingLine(qn::fe_message::kWordTooLong, qn::fe::Quote(line).c_str());
    }
  };
  auto reference = [&](qnFEParamObjectRef& field, std::string_view word, uint32_t flag) {
    std::string target;
    int32_t element = 0;
    if (!ParseObjectReference(std::string(word).c_str(), &target, &element)) return;
    // The index is stored before the name is known to fit, so a reader must go by the flag and not
    // by the field.
    field.index = element;
    text(field.name, target, flag);
  };
  // Checks the word as a full reference but keeps its name alone; the element is dropped.
  auto name_part = [&](auto& field, std::string_view word, uint32_t flag) {
    std::string target;
    int32_t element = 0;
    if (!ParseObjectReference(std::string(word).c_str(), &target, &element)) return;
    text(field, target, flag);
  };

  // Word 0 is the object, so column k is word k + 1. The shorter side ends the loop: with three
  // columns and two values the third column's flag stays unset, and values beyond the last column
  // are ignored.
  for (int32_t k = 0; k < header.count && static_cast<size_t>(k) + 1 < words.size(); ++k) {
    const int32_t id = header.ids[k];
    const std::string_view word = words[static_cast<size_t>(k) + 1];
    // The ID parameters are consecutive, so the distance from the first is the slot: kFEParamId +
    // 3 fills ids[3] and sets bit 0x8 of id_flags.
    if (id >= kFEParamId && id <= kFEParamIdLast) {
      const int32_t slot = id - kFEParamId;
      int32_t value = 0;
      if (qn::fe::ReadIntegerList(word, &value, 1) == 1) {
        record->ids[slot] = value;
        record->id_flags |= 1u << slot;
      }
      continue;
    }
    switch (id) {
      case kFEParamFile: text(record->file, word, kFEParamFlagFile); break;
      case kFEParamIdn: ReadInt(word, &record->idn, &flags, kFEParamFlagIdn); break;
      case kFEParamPos: {
        // Each number read has its own flag. A list of two sets X and Y, and an object that goes
        // by the flags keeps its Z.
        const int read = qn::fe::ReadIntegerList(word, record->pos, 3);
        const uint32_t bits[3] = {kFEParamFlagPosX, kFEParamFlagPosY, kFEParamFlagPosZ};
        for (int i = 0; i < read; ++i) flags |= bits[i];
        break;
      }
      case kFEParamPl: reference(record->pl, word, kFEParamFlagPl); break;
      case kFEParamBlend: ReadInt(word, &record->blend, &flags, kFEParamFlagBlend); break;
      // Unlike POS, one flag stands for the whole list and is set from the first number on, so the
      // record does not tell how many were given. SIZE, VRAM and KEYBLOCK work the same way.
      case kFEParamBase:
        if (qn::fe::ReadIntegerList(word, record->base, 3) > 0) flags |= kFEParamFlagBase;
        break;
      case kFEParamSize:
        if (qn::fe::ReadIntegerList(word, record->size, 2) > 0) flags |= kFEParamFlagSize;
        break;
      case kFEParamVram:
        if (qn::fe::ReadIntegerList(word, record->vram, 2) > 0) flags |= kFEParamFlagVram;
        break;
      case kFEParamPri: ReadInt(word, &record->pri, &flags, kFEParamFlagPri); break;
      case kFEParamPriP: ReadInt(word, &record->pri_p, &flags, kFEParamFlagPriP); break;
      case kFEParamDisp: ReadInt(word, &record->disp, &flags, kFEParamFlagDisp); break;
      case kFEParamEnable: ReadInt(word, &record->enable, &flags, kFEParamFlagEnable); break;
      case kFEParamDefault: text(record->default_text, word, kFEParamFlagDefault); break;
      case kFEParamColor: ReadInt(word, &record->color, &flags, kFEParamFlagColor); break;
      case kFEParamStype: ReadInt(word, &record->stype, &flags, kFEParamFlagStype); break;
      case kFEParamChannel: ReadInt(word, &record->channel, &flags, kFEParamFlagChannel); break;
      case kFEParamKeyU:
      case kFEParamKeyD:
      case kFEParamKeyL:
      case kFEParamKeyR: {
        // Relies on the key ids and the key flags both running up, down, left, right without gaps.
        // For left the distance is 2, and 0x40000 << 2 is 0x100000, kFEParamFlagKeyL.
        qnFEParamObjectRef& key = record->keys[id - kFEParamKeyU];
        const uint32_t flag = kFEParamFlagKeyU << (id - kFEParamKeyU);
        if (word == "0") {
          key.name.Clear();
          key.index = 0;
          // The flag is set even though the name is empty, which sets a "0" apart from a key the
          // line leaves out.
          flags |= flag;
        } else {
          reference(key, word, flag);
        }
        break;
      }
      case kFEParamPos2: name_part(record->pos2, word, kFEParamFlagPos2); break;
      case kFEParamSize2: name_part(record->size2, word, kFEParamFlagSize2); break;
      case kFEParamType: ReadInt(word, &record->type, &flags, kFEParamFlagType); break;
      case kFEParamKeyblock:
        if (qn::fe::ReadIntegerList(word, record->keyblock, 3) > 0) flags |= kFEParamFlagKeyblock;
        break;
      case kFEParamTable: text(record->table, word, kFEParamFlagTable); break;
      case kFEParamGroup: text(record->group, word, kFEParamFlagGroup); break;
      case kFEParamSyskey: ReadInt(word, &record->syskey, &flags, kFEParamFlagSyskey); break;
      default:  // PARENT: a column that sets nothing
        break;
    }
  }
  return true;
}

void qnFEScriptContext::ApplyParameterRecord(const qnFEScriptParamRecord& record, qnFEScriptObjBase* object) {
  // The set-up from #OBJECT values belongs to each class of object.
  if (object) object->SetUpFromParameters(record);
}

// Hands the record to one element, or with index -1 to elements 0 to CountOf - 1. A name with no
// elements then gives no rounds and no report, and the result is 1 in either case.
int qnFEScriptContext::ApplyToElements(const qnFEScriptParamRecord& record, const std::string& name, int32_t index) {
  const bool every = index == -1;
  const int32_t count = every ? objects_.CountOf(name.c_str()) : 1;
  for (int32_t j = 0; j < count; ++j) {
    qnFEScriptObjBase* object = objects_.Find(name.c_str(), every ? j : index);
    if (!object) {
      source_.ReportError(qn::fe_message::kUndefinedObject, qn::fe::Quote(name).c_str());
      continue;
    }
    // Tested after the lookup, so a line that gave no usable value still reports an undefined
    // object.
    if (record.flags != 0 || record.id_flags != 0) ApplyParameterRecord(record, object);
  }
  return 1;
}

int qnFEScriptContext::ParseObjects() {
  SelectScope();
  qnFEParamHeader header{};
  header.count = 0;
  const int32_t length = source_.BlockLength("OBJECT");
  for (int32_t n = 0; n < length; ++n) {
    const char* line = source_.GetBlockLine("OBJECT", n, nullptr, 0);
    if (!line) continue;
    reading_line_ = source_.LineIndexOf("OBJECT", n);
    if (line[0] == '#') {
      // Each header line starts a new column layout.
      ParseParameterHeader(line, &header);
      continue;
    }
    // Value lines ahead of a header, or under one with no known parameter, are skipped without a
    // report.
    if (header.count == 0) continue;
    qnFEScriptParamRecord record;
    std::string name;
    int32_t index = -1;
    if (!ParseParameterLine(header, line, &record, &name, &index)) continue;
    // The number of objects the line will touch. It is passed to TakeParseElements before anything
    // is applied, so a refused line changes no object at all.
    const int32_t elements = index == -1 ? objects_.CountOf(name.c_str()) : 1;
    if (!TakeParseElements(static_cast<uint64_t>(elements))) {
      ReportAtReadingLine(qn::fe_message::kBadElementCount, qn::fe::Quote(line).c_str());
      continue;
    }
    ApplyToElements(record, name, index);
  }
  reading_line_ = -1;
  return 1;
}

// Applies a single value line with a header of its own. Returns 0 when the header has no known
// parameter, the line does not parse, or it means all elements of a name that has none. A single
// element that does not exist is reported by ApplyToElements and still gives 1.
int qnFEScriptContext::ApplyParameterLine(const char* header_line, const char* line) {
  SelectScope();
  qnFEParamHeader header{};
  ParseParameterHeader(header_line, &header);
  if (header.count == 0) return 0;
  qnFEScriptParamRecord record;
  std::string name;
  int32_t index = -1;
  if (!ParseParameterLine(header, line, &record, &name, &index)) return 0;
  if (index == -1 && objects_.CountOf(name.c_str()) == 0) return 0;
  ApplyToElements(record, name, index);
  return 1;
}
