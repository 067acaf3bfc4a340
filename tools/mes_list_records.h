// The message list's model: one record per scene of the scene data that
// has a speaker or a text, the speaker drop-down's choices and the filter.
// Built on the dialog's thread from the game's scene data, which it reads
// without moving its current name and number.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

class qnSceneData;

struct qnMesListRecord {
  int32_t scene;
  char speaker[64];  // the scene's speaker lines joined, cut on a character boundary
  char text[512];    // its message lines joined, cut likewise
};

namespace qn {

// The drop-down's first two choices: no speaker filter, and only the lines
// without a speaker.
inline constexpr char kMesListAllSpeakers[] = "--\x91\x53\x82\xc4\x95\x5c\x8e\xa6--";        // --全て表示--
inline constexpr char kMesListMonologue[] = "--\x83\x82\x83\x6d\x83\x8d\x81\x5b\x83\x4f--";  // --モノローグ--

// Scenes 0, 1, ... while the scene has a line 0.
std::vector<qnMesListRecord> BuildMesListRecords(const qnSceneData& scene);
// The two fixed choices, then each speaker in record order unless a choice
// already begins with it (ignoring ASCII case).
std::vector<std::string> MesListSpeakerChoices(const std::vector<qnMesListRecord>& records);
// The records the filters pass, in order: choice -1 or 0 passes every
// speaker, 1 only the empty one, 2 and above speakers containing `speaker`;
// a non-empty text filter passes the texts containing it.
std::vector<size_t> FilterMesList(const std::vector<qnMesListRecord>& records, int32_t choice, std::string_view speaker,
                                  std::string_view text);
// A record as its list line shows it: speaker and text, or a full-width
// space and the text.
std::string MesListLine(const qnMesListRecord& record);

}  // namespace qn
