// The message list's model over real scene data: one record per scene with
// a speaker or a text, the fields cut on character boundaries, the speaker
// choices and their prefix rule, the filters and the lines shown. Reading
// leaves the game's current scene name and number where they were.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "authoring/scene_file_writer.h"
#include "script/scene_data.h"
#include "tools/mes_list_records.h"

namespace {

using qvrauthor::Line;

qnSceneData Scenes(const std::vector<qvrauthor::SceneLines>& scenes) {
  qnSceneData data;
  qvrauthor::SceneBodyLayout body;
  body.scenes = scenes;
  qvrauthor::SceneFileLayout file;
  file.body = qvrauthor::SceneBody(body);
  const std::vector<uint8_t> bytes = qvrauthor::SceneFile(file);
  EXPECT_EQ(data.SetFileImage(bytes.data(), bytes.size()), 1);
  return data;
}

qnMesListRecord Record(int32_t scene, const std::string& speaker, const std::string& text) {
  qnMesListRecord r{};
  r.scene = scene;
  speaker.copy(r.speaker, sizeof(r.speaker) - 1);
  text.copy(r.text, sizeof(r.text) - 1);
  return r;
}

TEST(MesListRecords, OneRecordPerSceneWithASpeakerOrAText) {
  qnSceneData data = Scenes({
      {Line(0xF0, "prologue"), Line(0x21, "Aoi"), Line(0x20, "Hello."), Line(0x20, " Again.")},
      {Line(0x30, "se01")},  // neither: no record
      {Line(0xF1, "12"), Line(0x20, "Wind.")},
      {Line(0x21, "Ren"), Line(0x21, "ji")},
  });
  // The game stands at a place of its own; the list must not move it.
  data.GetLineKind(2, 0);
  const std::string name = data.current_name();
  const int32_t number = data.current_number();
  const std::vector<qnMesListRecord> records = qn::BuildMesListRecords(data);
  ASSERT_EQ(records.size(), 3u);
  EXPECT_EQ(records[0].scene, 0);
  EXPECT_STREQ(records[0].speaker, "Aoi");
  EXPECT_STREQ(records[0].text, "Hello. Again.");
  EXPECT_EQ(records[1].scene, 2);
  EXPECT_STREQ(records[1].speaker, "");
  EXPECT_STREQ(records[1].text, "Wind.");
  EXPECT_EQ(records[2].scene, 3);
  EXPECT_STREQ(records[2].speaker, "Renji");
  EXPECT_EQ(data.current_name(), name);
  EXPECT_EQ(data.current_number(), number);
}

TEST(MesListRecords, NoSceneDataOrAnEmptySceneEndsTheList) {
  EXPECT_TRUE(qn::BuildMesListRecords(qnSceneData()).empty());
  // A scene without line 0 ends the walk, as the scenes after it are not read.
  const std::vector<qnMesListRecord> records =
      qn::BuildMesListRecords(Scenes({{Line(0x20, "one")}, {}, {Line(0x20, "three")}}));
  ASSERT_EQ(records.size(), 1u);
  EXPECT_STREQ(records[0].text, "one");
}

TEST(MesListRecords, LongSpeakersAndTextsAreCutWholeCharacters) {
  const std::string kana = "\x82\xa0";  // two bytes
  std::vector<qvrauthor::SceneLine> lines;
  for (int i = 0; i < 40; ++i) lines.push_back(Line(0x21, kana));  // 80 bytes of speaker
  lines.push_back(Line(0x20, std::string(510, 'x')));              // 510 bytes, then
  lines.push_back(Line(0x20, kana));                               // a character that does not fit
  lines.push_back(Line(0x20, "y"));                                // and one that does
  const std::vector<qnMesListRecord> records = qn::BuildMesListRecords(Scenes({lines}));
  ASSERT_EQ(records.size(), 1u);
  std::string speaker;
  for (int i = 0; i < 31; ++i) speaker += kana;
  EXPECT_EQ(std::string(records[0].speaker), speaker);  // 62 bytes: the 32nd would pass 63
  EXPECT_EQ(std::string(records[0].text), std::string(510, 'x') + "y");
}

TEST(MesListRecords, ASpeakerThatBeginsAChoiceIsNotAddedAgain) {
  const std::vector<qnMesListRecord> records = {
      Record(0, "Aoi", "a"), Record(1, "Ao", "b"),    Record(2, "aoi", "c"), Record(3, "", "d"),
      Record(4, "Ren", "e"), Record(5, "Renji", "f"), Record(6, "--", "g"),
  };
  const std::vector<std::string> expected = {qn::kMesListAllSpeakers, qn::kMesListMonologue, "Aoi", "Ren", "Renji"};
  EXPECT_EQ(qn::MesListSpeakerChoices(records), expected);
}

TEST(MesListRecords, FiltersBySpeakerChoiceAndText) {
  const std::vector<qnMesListRecord> records = {
      Record(0, "Aoi", "Good morning."),
      Record(1, "", "The wind rose."),
      Record(2, "Aoi-chan", "Morning!"),
      Record(3, "Ren", "Morning."),
  };
  const struct {
    int32_t choice;
    const char* speaker;
    const char* text;
    std::vector<size_t> passed;
  } cases[] = {
      {-1, "", "", {0, 1, 2, 3}}, {0, "", "", {0, 1, 2, 3}},    {1, "", "", {1}},       {2, "Aoi", "", {0, 2}},
      {2, "Aoi", "Good", {0}},    {0, "", "orning", {0, 2, 3}}, {1, "", "Morning", {}}, {3, "Ren", "", {3}},
  };
  for (const auto& c : cases)
    EXPECT_EQ(qn::FilterMesList(records, c.choice, c.speaker, c.text), c.passed)
        << c.choice << " " << c.speaker << " " << c.text;
}

TEST(MesListRecords, ALineWithoutASpeakerStartsWithAFullWidthSpace) {
  EXPECT_EQ(qn::MesListLine(Record(0, "Aoi", "Hi.")), "AoiHi.");
  EXPECT_EQ(qn::MesListLine(Record(0, "", "Wind.")), "\x81\x40Wind.");
}

}  // namespace
