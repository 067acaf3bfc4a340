#include "tools/mes_list_records.h"

#include <algorithm>
#include <cstring>
#include <set>

#include "platform/os/ascii_case.h"
#include "script/natives_texts_support.h"
#include "script/scene_data.h"

namespace qn {
namespace {

// Appends to a field of `size` bytes (NUL included) holding `used` bytes;
// a character that does not fit whole ends the field.
void AppendWithin(char* field, size_t size, size_t& used, std::string_view text) {
  const size_t n = WholeCharsWithin(text, size - 1 - used);
  if (n != 0) std::memcpy(field + used, text.data(), n);
  used += n;
  field[used] = '\0';
}

}  // namespace

std::vector<qnMesListRecord> BuildMesListRecords(const qnSceneData& scene) {
  std::vector<qnMesListRecord> records;
  // The scene count bounds the walk; a scene without line 0 ends it.
  for (int32_t s = 0; s < scene.scene_count() && scene.PeekLineKind(s, 0) != -1; ++s) {
    qnMesListRecord record;
    record.scene = s;
    record.speaker[0] = record.text[0] = '\0';
    size_t speaker_used = 0, text_used = 0;
    const int32_t lines = scene.PeekLineKind(s, -1);
    for (int32_t line = 0; line < lines; ++line) {
      const int32_t kind = scene.PeekLineKind(s, line);
      if (kind == kSceneLineSpeaker) {
        AppendWithin(record.speaker, sizeof(record.speaker), speaker_used, OrEmpty(scene.GetLineText(s, line)));
      } else if (kind == kSceneLineMessage) {
        AppendWithin(record.text, sizeof(record.text), text_used, OrEmpty(scene.GetLineText(s, line)));
      }
    }
    if (speaker_used != 0 || text_used != 0) records.push_back(record);
  }
  return records;
}

std::vector<std::string> MesListSpeakerChoices(const std::vector<qnMesListRecord>& records) {
  std::vector<std::string> choices = {kMesListAllSpeakers, kMesListMonologue};
  // The choices in lower case, sorted: a choice that begins with a name is
  // the first one not below it, so each look-up is a search, not a scan.
  std::set<std::string> lowered = {pf::LowerAsciiLetters(choices[0]), pf::LowerAsciiLetters(choices[1])};
  for (const qnMesListRecord& record : records) {
    if (record.speaker[0] == '\0') continue;
    const std::string lower = pf::LowerAsciiLetters(record.speaker);
    auto at = lowered.lower_bound(lower);
    if (at != lowered.end() && at->starts_with(lower)) continue;
    lowered.insert(at, lower);
    choices.emplace_back(record.speaker);
  }
  return choices;
}

std::vector<size_t> FilterMesList(const std::vector<qnMesListRecord>& records, int32_t choice, std::string_view speaker,
                                  std::string_view text) {
  std::vector<size_t> passed;
  for (size_t i = 0; i < records.size(); ++i) {
    const std::string_view record_speaker = records[i].speaker;
    if (choice == 1 && !record_speaker.empty()) continue;
    if (choice >= 2 && record_speaker.find(speaker) == std::string_view::npos) continue;
    if (!text.empty() && std::string_view(records[i].text).find(text) == std::string_view::npos) continue;
    passed.push_back(i);
  }
  return passed;
}

std::string MesListLine(const qnMesListRecord& record) {
  if (record.speaker[0] != '\0') return std::string(record.speaker) + record.text;
  return std::string("\x81\x40") + record.text;
}

}  // namespace qn
