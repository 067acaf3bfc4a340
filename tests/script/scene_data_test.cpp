// qnSceneData on scene files made by the writer: stored and packed files,
// line kinds and texts, the current name and number, and every damaged form
// the reader must refuse without reading outside the body.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "authoring/scene_file_writer.h"
#include "core/file_manager.h"
#include "script/scene_data.h"
#include "tests/support/temp_dir.h"

namespace {

using qvrauthor::Line;
using qvrauthor::SceneBodyLayout;
using qvrauthor::SceneFileLayout;
using qvrauthor::SceneLines;

// Two scenes: a name, a speaker, a message and a number; then one line of
// the script's own code.
std::vector<SceneLines> TwoScenes() {
  return {{Line(0xF0, "prologue"), Line(0x21, "Aoi"), Line(0x20, "Good evening."), Line(0xF1, "12.5")},
          {Line(0x30, "wait 60")}};
}

// Gives the bare body, without the file header around it, so a test can patch its bytes before
// FileWith or FileOf wraps them.
std::vector<uint8_t> TwoSceneBody() {
  SceneBodyLayout layout;
  layout.scenes = TwoScenes();
  return qvrauthor::SceneBody(layout);
}

// Callers often pass a temporary vector that is gone once this returns, yet go on reading texts,
// so the tests need the object to hold its own copy of the bytes.
bool Takes(qnSceneData& scene, const std::vector<uint8_t>& file) {
  return scene.SetFileImage(file.data(), file.size()) == 1;
}

// A file of the body, with knobs set by `change`.
template <typename Change>
std::vector<uint8_t> FileWith(std::vector<uint8_t> body, Change change) {
  SceneFileLayout layout;
  layout.body = std::move(body);
  // Runs after the body is in place and before the file is written, so a knob can contradict the
  // real body, such as a size that doesn't match it.
  change(layout);
  return qvrauthor::SceneFile(layout);
}
std::vector<uint8_t> FileOf(std::vector<uint8_t> body) {
  return FileWith(std::move(body), [](SceneFileLayout&) {});
}

// Writes in the machine's byte order and checks no bounds: the caller must keep at + 4 within the
// vector. The memcpy makes any alignment of `at` valid.
void Put32(std::vector<uint8_t>& bytes, size_t at, int32_t v) { std::memcpy(bytes.data() + at, &v, 4); }

TEST(SceneData, StoredAndPackedFilesReadAlike) {
  for (bool packed : {false, true}) {
    SCOPED_TRACE(packed ? "packed" : "stored");
    qnSceneData scene;
    ASSERT_TRUE(Takes(scene, qvrauthor::SceneFile(TwoScenes(), packed)));
    // A negative scene asks for the number of scenes, and a negative line for the number of lines
    // in that scene; only with both at 0 or above is the answer a line's kind.
    EXPECT_EQ(scene.GetLineKind(-1, 0), 2);
    EXPECT_EQ(scene.GetLineKind(0, -1), 4);
    EXPECT_EQ(scene.GetLineKind(1, -1), 1);
    EXPECT_EQ(scene.GetLineKind(0, 1), 0x21);
    EXPECT_EQ(scene.GetLineKind(0, 2), 0x20);
    EXPECT_EQ(scene.GetLineKind(1, 0), 0x30);
    EXPECT_EQ(scene.GetLineText(0, 2), "Good evening.");
    EXPECT_EQ(scene.GetLineText(1, 0), "wait 60");
  }
}

TEST(SceneData, OutOfRangeAndUnloadedAnswerMinusOneOrNothing) {
  qnSceneData scene;
  EXPECT_EQ(scene.GetLineKind(-1, 0), -1);
  // The null data pointer is what marks a missing line. Comparing with "" would not do, since a
  // line that exists with an empty text compares equal too.
  EXPECT_EQ(scene.GetLineText(0, 0).data(), nullptr);
  ASSERT_TRUE(Takes(scene, qvrauthor::SceneFile(TwoScenes())));
  // One past the last scene, one past the last line of scene 0, a line that exists in scene 0 but
  // not in scene 1, a line count asked of a missing scene, and the largest indices, where scaling
  // to a byte offset would overflow 32 bits.
  const struct { int32_t scene, line; } cases[] = {{2, 0}, {0, 4}, {1, 1}, {99, -1}, {INT32_MAX, 0}, {0, INT32_MAX}};
  for (const auto& c : cases) {
    EXPECT_EQ(scene.GetLineKind(c.scene, c.line), -1) << c.scene << "," << c.line;
    // The text call takes a negative line as the current one, not as a request for the count, so
    // {99, -1} is checked for its kind only.
    if (c.line >= 0) {
      EXPECT_EQ(scene.GetLineText(c.scene, c.line).data(), nullptr) << c.scene << "," << c.line;
    }
  }
}

TEST(SceneData, NameAndNumberLinesSetTheCurrentOnesWhenRead) {
  qnSceneData scene;
  ASSERT_TRUE(Takes(scene, qvrauthor::SceneFile(TwoScenes())));
  EXPECT_STREQ(scene.current_name(), "");
  EXPECT_EQ(scene.PeekLineKind(0, 0), 0xF0);  // peeking sets nothing
  EXPECT_STREQ(scene.current_name(), "");
  EXPECT_EQ(scene.GetLineKind(0, 0), 0xF0);
  EXPECT_STREQ(scene.current_name(), "prologue");
  EXPECT_EQ(scene.GetLineKind(0, 3), 0xF1);
  EXPECT_EQ(scene.current_number(), 12);  // the digits before the point
}

TEST(SceneData, NumberLinesReadSignsAndHexadecimal) {
  // The fraction is dropped towards zero, so "-2.75" gives -2 and not -3; "0x1F" is 16 + 15 = 31;
  // a text without digits gives 0.
  const struct {
    const char* text;
    int32_t number;
  } cases[] = {{"42", 42}, {"-7", -7}, {"+3", 3}, {"0x1F", 31}, {"8.", 8}, {"-2.75", -2}, {"none", 0}, {"", 0}};
  for (const auto& c : cases) {
    // A new object for each case, so that the number left by one case can't pass for the result of
    // the next.
    qnSceneData scene;
    ASSERT_TRUE(Takes(scene, qvrauthor::SceneFile({{Line(0xF1, c.text)}})));
    EXPECT_EQ(scene.GetLineKind(0, 0), 0xF1);
    EXPECT_EQ(scene.current_number(), c.number) << c.text;
  }
}

TEST(SceneData, ALongNameIsCutToTheFieldOnACharacterBoundary) {
  // 258 ASCII bytes and then a double-byte character that would end at 260.
  const std::string text = std::string(258, 'n') + "\x82\xA0" + "tail";
  qnSceneData scene;
  ASSERT_TRUE(Takes(scene, qvrauthor::SceneFile({{Line(0xF0, text)}})));
  // Called for its side effect alone: reading a 0xF0 line is what copies its text into the current
  // name.
  scene.GetLineKind(0, 0);
  // Both bytes of the pair go. A cut that counted bytes alone could keep 0x82 without its second
  // byte 0xA0 and leave half a character at the end.
  EXPECT_EQ(std::string(scene.current_name()), std::string(258, 'n'));
}

// The kind is the single byte of a one-byte code. A code of no bytes or of two gives -1, the same
// answer as for a missing line, so only the text tells the two apart.
TEST(SceneData, OtherCodeLengthsHaveNoKindButKeepTheirText) {
  qnSceneData scene;
  ASSERT_TRUE(Takes(scene, qvrauthor::SceneFile({{{"", "no code"}, {"ab", "two codes"}}})));
  EXPECT_EQ(scene.GetLineKind(0, 0), -1);
  EXPECT_EQ(scene.GetLineText(0, 0), "no code");
  EXPECT_EQ(scene.GetLineKind(0, 1), -1);
  EXPECT_EQ(scene.GetLineText(0, 1), "two codes");
}

TEST(SceneData, NegativeArgumentsOfTheTextMeanTheCurrentLine) {
  qnSceneData scene;
  ASSERT_TRUE(Takes(scene, qvrauthor::SceneFile(TwoScenes())));
  EXPECT_EQ(scene.GetLineText(-1, -1), "prologue");  // scene 0, line 0 after a load
  EXPECT_EQ(scene.GetLineText(-5, 2), "Good evening.");
}

TEST(SceneData, ATextWithoutItsNulEndsWithTheLineData) {
  SceneBodyLayout layout;
  layout.scenes = {{Line(0x20, "first"), Line(0x20, "last")}};
  // Takes the terminator off the very last text, so a search for the NUL has to stop at the end of
  // the line data.
  layout.drop_last_nul = true;
  qnSceneData scene;
  ASSERT_TRUE(Takes(scene, FileOf(qvrauthor::SceneBody(layout))));
  EXPECT_EQ(scene.GetLineText(0, 1), "last");
  EXPECT_EQ(scene.GetLineKind(0, 1), 0x20);
}

TEST(SceneData, RecordOffsetsOutsideTheLineDataAreMissingLines) {
  std::vector<uint8_t> body = TwoSceneBody();
  qnSceneBodyHeader h;
  std::memcpy(&h, body.data(), sizeof h);
  const size_t table = 16 + size_t(h.table_offset);
  // data_size is measured from the same base as data_offset, so the difference is the length of
  // the line data alone, the range that a record offset must stay within.
  const int32_t data_size = h.data_size - h.data_offset;
  Put32(body, table + 4 * 1, data_size);  // just past the end
  Put32(body, table + 4 * 2, -1);
  Put32(body, table + 4 * 3, data_size - 1);  // the last byte: a code length with nothing after it
  qnSceneData scene;
  // The load still succeeds: a bad record offset costs only its own line and is noticed when that
  // line is read, unlike the faults in DamagedFilesAreRefused.
  ASSERT_TRUE(Takes(scene, FileOf(body)));
  EXPECT_EQ(scene.GetLineKind(0, 1), -1);
  EXPECT_EQ(scene.GetLineText(0, 1).data(), nullptr);
  EXPECT_EQ(scene.GetLineKind(0, 2), -1);
  EXPECT_EQ(scene.GetLineKind(0, 3), -1);
  EXPECT_EQ(scene.GetLineText(0, 3), "");
}

// Each damaged file is refused, and leaves the object empty.
TEST(SceneData, DamagedFilesAreRefused) {
  const std::vector<uint8_t> body = TwoSceneBody();
  const int32_t body_size = int32_t(body.size());
  // Has the writer lay out a body with a false header field, while with_row below patches a
  // finished body.
  auto with_body = [&](auto change) {
    SceneBodyLayout layout;
    layout.scenes = TwoScenes();
    change(layout);
    return FileOf(qvrauthor::SceneBody(layout));
  };
  // The scene rows follow the 16-byte header, 8 bytes each: field 0 is the line count and field 1
  // the first table entry. Row 1, field 1 is thus at 16 + 8 + 4 = 28. The value 0x3FFFFFFF used
  // there becomes 0xFFFFFFFC when multiplied by 4, which is negative as a signed 32-bit number.
  auto with_row = [&](int32_t row, int32_t field, int32_t value) {
    std::vector<uint8_t> b = body;
    Put32(b, 16 + 8 * size_t(row) + 4 * size_t(field), value);
    return FileOf(b);
  };
  std::vector<uint8_t> cut_header = qvrauthor::SceneFile(TwoScenes());
  cut_header.resize(12);
  const struct {
    const char* what;
    std::vector<uint8_t> file;
  } cases[] = {
      {"packed, one byte more", FileWith(body, [](SceneFileLayout& l) { l.extra_bytes = 1; })},
      {"stored, one byte more", FileWith(body, [](SceneFileLayout& l) { l.packed = false, l.extra_bytes = 1; })},
      {"packed size too small", FileWith(body, [](SceneFileLayout& l) { l.packed_size = 4; })},
      {"negative packed size", FileWith(body, [](SceneFileLayout& l) { l.packed_size = -16; })},
      {"unpacked size larger than the stream",
       FileWith(body, [&](SceneFileLayout& l) { l.unpacked_size = body_size + 8; })},
      {"unpacked size huge", FileWith(body, [](SceneFileLayout& l) { l.unpacked_size = INT32_MAX; })},
      {"unpacked size negative", FileWith(body, [](SceneFileLayout& l) { l.unpacked_size = -1; })},
      {"body shorter than its header", FileWith({1, 2, 3}, [](SceneFileLayout& l) { l.packed = false; })},
      {"corrupt stream", FileWith(body, [](SceneFileLayout& l) { l.corrupt_stream = true; })},
      {"header cut short", cut_header},
      {"scene count past the body", with_body([&](SceneBodyLayout& l) { l.scene_count = body_size; })},
      {"negative scene count", with_body([](SceneBodyLayout& l) { l.scene_count = -1; })},
      {"data size past the body", with_body([&](SceneBodyLayout& l) { l.data_size = body_size; })},
      {"line data after its end", with_body([](SceneBodyLayout& l) { l.data_offset = 0x7FFFFFF0; })},
      {"negative line data", with_body([](SceneBodyLayout& l) { l.data_offset = -4; })},
      {"table past the body", with_body([&](SceneBodyLayout& l) { l.table_offset = body_size; })},
      {"negative table", with_body([](SceneBodyLayout& l) { l.table_offset = -8; })},
      {"negative line count", with_row(0, 0, -1)},
      {"line count past the table", with_row(1, 0, body_size)},
      {"first row past the table", with_row(1, 1, 0x3FFFFFFF)},
      {"negative first row", with_row(0, 1, -2)},
  };
  for (const auto& c : cases) {
    qnSceneData scene;
    // A good file goes in first, so the checks after the refusal prove that the old scenes were
    // dropped and not merely that nothing was loaded.
    ASSERT_TRUE(Takes(scene, qvrauthor::SceneFile(TwoScenes())));
    scene.GetLineKind(0, 0);
    EXPECT_FALSE(Takes(scene, c.file)) << c.what;
    EXPECT_FALSE(scene.loaded()) << c.what;
    EXPECT_EQ(scene.GetLineKind(-1, 0), -1) << c.what;
    EXPECT_EQ(scene.GetLineText(0, 0).data(), nullptr) << c.what;
  }
}

TEST(SceneData, ACopySharesTheBodyAndOutlivesTheOriginal) {
  auto original = std::make_unique<qnSceneData>();
  ASSERT_TRUE(Takes(*original, qvrauthor::SceneFile(TwoScenes())));
  qnSceneData copy = *original;
  // Destroys the original before the copy is read; a copy that only borrowed the body would now
  // point at freed memory.
  original.reset();
  EXPECT_EQ(copy.GetLineText(0, 2), "Good evening.");
}

class SceneDataFiles : public ::testing::Test {
 protected:
  void SetUp() override {
    previous_ = std::filesystem::current_path();
    std::filesystem::current_path(dir.path());
  }
  // Runs before the members are destroyed, so the temporary folder is no longer the current one
  // when `dir` goes away.
  void TearDown() override { std::filesystem::current_path(previous_); }
  void Write(const std::string& name, const std::vector<uint8_t>& bytes) {
    // Built from iterators, so zero bytes in the file don't end the string early.
    dir.WriteFile(name, std::string(bytes.begin(), bytes.end()));
  }

  qvrtest::TempDir dir;
  // No test names it; as a member it exists through every Load. Declared after `dir`, it is
  // destroyed before it.
  qnFileManager manager;

 private:
  std::filesystem::path previous_;
};

TEST_F(SceneDataFiles, LoadKeepsTheContentsForAMissingFileOrMagicAndEmptiesForLaterFaults) {
  Write("scene/story.vls", qvrauthor::SceneFile(TwoScenes()));
  std::vector<uint8_t> wrong_magic = qvrauthor::SceneFile({{Line(0x20, "x")}});
  wrong_magic[0] = 'v';
  Write("scene/magic.vls", wrong_magic);
  Write("scene/size.vls", FileWith(TwoSceneBody(), [](SceneFileLayout& l) { l.extra_bytes = 3; }));
  Write("scene/empty.vls", {});

  qnSceneData scene;
  // Written as scene/story.vls and asked for with a backslash and capitals: the lookup must accept
  // both differences.
  ASSERT_EQ(scene.Load("scene\\STORY.vls"), 1);
  EXPECT_EQ(scene.GetLineKind(-1, 0), 2);
  // A missing file, a wrong magic, an empty file and an empty name all return 0 before the loaded
  // scenes are touched, so the count stays 2.
  for (const char* kept : {"scene\\missing.vls", "scene\\magic.vls", "scene\\empty.vls", ""}) {
    EXPECT_EQ(scene.Load(kept), 0) << kept;
    EXPECT_EQ(scene.GetLineKind(-1, 0), 2) << kept;
  }
  // Here the magic is right and the three extra bytes make the size wrong. By then the old
  // contents are given up, so the object ends empty and the count is -1.
  EXPECT_EQ(scene.Load("scene\\size.vls"), 0);
  EXPECT_EQ(scene.GetLineKind(-1, 0), -1);
}

}  // namespace
