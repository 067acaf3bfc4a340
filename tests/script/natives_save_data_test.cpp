// The save-data natives (208, 238-255, 385-390, 424, 425, 469, 575, 576)
// called from scripts on a real script task, with real save files in a
// temporary save folder.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "core/handle_table.h"
#include "core/save_container.h"
#include "graphics/image_codecs.h"
#include "graphics/image_handle.h"
#include "platform/ui/message_box.h"
#include "script/motion_saved_form.h"
#include "script/natives_scene.h"
#include "script/seen_image_table.h"
#include "task/task_numbers.h"
#include "tests/script/library_natives_fixture.h"
#include "tests/support/file_size_limit.h"
#include "tests/support/save_folder_base.h"
#include "tests/support/temp_dir.h"

namespace {

// Joins native calls into the text of a script, runs it, and then checks the words and bytes it
// left in script memory, the files on disk and the message boxes shown. SetUp names the save
// folder and creates a fake 3D view before a test runs a script. Handles travel from one call to
// the next through script globals, so the order of the joined calls matters. What the view is
// given back lands in this global, which outlives a single test and is therefore cleared in SetUp.
std::vector<uint8_t> g_view_restored_state;  // the last record a view took back

// Stands for a 3D view: it writes a patterned scene state and keeps the
// one it is given back, taking only a record whose size word is right.
class SceneStateView : public qnTaskBase {
 public:
  explicit SceneStateView(const qnTaskCreateArgs& args) : qnTaskBase(args.frame_rate, args.id, args.name) {}
  // Handles the two scene-state messages, with p2 pointing at a record of kTask3DSceneStateSize
  // bytes, and returns 1 for other types. The answer to the sender goes through out, apart from
  // the return value.
  intptr_t HandleMessage(int32_t, qnTaskMessageType type, intptr_t, intptr_t p2, intptr_t, intptr_t* out) override {
    auto* record = reinterpret_cast<uint8_t*>(p2);
    if (type == kTaskMsg3DWriteSceneState) {
      // Byte i becomes i * 7 modulo 256, so byte 100 is 700 - 512 = 188, and a record that came
      // back shifted would differ.
      for (uint32_t i = 0; i < kTask3DSceneStateSize; ++i) record[i] = static_cast<uint8_t>(i * 7);
      const uint32_t size = kTask3DSceneStateSize;
      // Written after the pattern, since it replaces the pattern's first four bytes with the size
      // that the restore message checks.
      std::memcpy(record, &size, 4);
      *out = 1;
      return 0;
    }
    if (type == kTaskMsg3DRestoreSceneState) {
      uint32_t size = 0;
      std::memcpy(&size, record, 4);
      // Kept before the size word is judged, so even a record answered with 0 would show up here.
      // An empty vector therefore means that no restore message came at all.
      g_view_restored_state.assign(record, record + kTask3DSceneStateSize);
      *out = size == kTask3DSceneStateSize ? 1 : 0;
      return 0;
    }
    return 1;
  }
};
qnTaskBase* MakeSceneStateView(const qnTaskCreateArgs& args) { return new SceneStateView(args); }

class SaveDataNatives : public qvrtest::LibraryNatives {
 protected:
  // The order counts: the view's maker is registered before the view is created, and the save
  // folder is set before a test's script can name a file.
  void SetUp() override {
    RegisterPictureCodecs();
    // Written with a backslash, as a script's folder would be, while SaveFile reaches the same
    // folder with forward slashes.
    folder_ = dir.Join("saves\\game one");
    tree.SendFrom(0, 0, kTaskMsgSetSaveFolder, 0, TaskParam(folder_.c_str()));
    tree.factory.Register(kTaskType3DView, MakeSceneStateView);
    view_ = tree.Create(0, kTaskType3DView, "VIEW");
    ASSERT_GT(view_, 0);
    // Answers each box with OK, so no test waits for a person, and keeps "text|caption" for the
    // tests to compare.
    pf::SetMessageBoxAnswerer([this](const pf::MessageBoxRequest& box) {
      boxes.push_back(box.text_utf8 + "|" + box.caption_utf8);
      return pf::IDOK;
    });
    // A record left by an earlier test would spoil the check that a damaged state was never sent.
    g_view_restored_state.clear();
  }
  // The answerer captures this fixture, so it has to be removed before the fixture is destroyed.
  void TearDown() override { pf::SetMessageBoxAnswerer(nullptr); }

  // Gives the script lines for one call. store is the global that receives the result, which a
  // later call reads as "G4" and the test as Word(4); it is left at 0 where no result is wanted.
  static std::string Call(uint32_t native, std::vector<std::string> words, uint32_t store = 0) {
    return qvrtest::NativeCallLines(native, std::move(words), store);
  }
  // A 64-bit parameter takes negative numbers as well as unsigned handles and addresses without
  // wrapping: -5 becomes "s:-5".
  static std::string Imm(int64_t value) { return "s:" + std::to_string(value); }
  std::string SaveFile(const std::string& name) const { return dir.Join("saves/game one/" + name); }

  qvrtest::TempDir dir;
  // Built from dir, so it must stay declared after it; members are initialised in the order they
  // are declared.
  qvrtest::SaveFolderBaseFor save_base_{dir.Join("saves")};
  std::string folder_;
  int32_t view_ = 0;
  std::vector<std::string> boxes;
};

TEST_F(SaveDataNatives, EveryNumberOfTheFamilyIsBuilt) {
  // Only asks that no number is still a stub; what the natives do is left to the tests below.
  for (uint32_t n : {208u, 238u, 239u, 240u, 241u, 242u, 243u, 244u, 245u, 246u, 247u, 248u, 249u, 250u, 251u,
                     252u, 253u, 254u, 255u, 385u, 386u, 387u, 388u, 389u, 390u, 424u, 425u, 469u, 575u, 576u}) {
    EXPECT_FALSE(qn::IsScriptNativeStub(n)) << n;
  }
}

// One save of every kind of chunk, written to a file, the state changed,
// the file read back and every kind restored from it.
TEST_F(SaveDataNatives, EveryKindOfChunkRoundTripsThroughASaveFile) {
  const uint32_t set = qn::NewMotionSet();
  const uint32_t holder = qn::NewMotionSavedForm(set, 100);
  ASSERT_NE(holder, 0u);
  const qnMotionSavedForm* form = qn::FindMotionSavedForm(holder);
  // A copy of the bytes from before the save, to compare with the form restored at the end.
  const std::string saved_form(reinterpret_cast<const char*>(form->buffer.data), form->buffer.size);
  // A 3 x 2 picture of one colour.
  qnImageHandle* source = CreateBlankImageHandle(3, 2);
  ASSERT_NE(source, nullptr);
  for (uint32_t i = 0; i < source->image->byte_size; i += 4)
    std::memcpy(source->GetPixels() + i, "\x10\x20\x30\xFF", 4);
  // The script can name the picture only by a number from the handle table, so the picture is
  // added first and its number is written into the script text.
  const uint32_t picture_id = qn::HandleTable::Global().Add(qn::HandleType::kImage, source);
  ASSERT_NE(picture_id, 0u);

  // Globals 4 to 24 carry handles: G4 the container being saved, G8 the seen tree, G16 the result
  // of 68, G20 the nested container and G24 the container read back. The ten chunks have tags 1 to
  // 10, each read back by the same tag. The nested container has to receive "nest" before 242
  // stores it, and the file has to be written before the state is changed. Results go to G100-G140
  // for the save and from G144 on for the load.
  const std::string body =
      // The state: variables 2 and 7 of 8, a string variable, both name
      // lists, a seen picture, a nested container.
      Call(209, {Imm(8)}) + Call(211, {Imm(2), Imm(77)}) + Call(211, {Imm(7), Imm(-5)}) +
      Call(276, {Imm(5), Imm(200)}) + Call(219, {}) + Call(223, {Imm(220), Imm(3)}) + Call(224, {Imm(240), Imm(4)}) +
      Call(419, {}, 8) + Call(422, {"G8", Imm(260)}) + Call(68, {}, 16) + Call(238, {Imm(9)}, 20) +
      Call(244, {"G20", Imm(1), Imm(4), Imm(280)}) +
      // The save.
      Call(238, {Imm(0x1234)}, 4) + Call(239, {"G4", Imm(1), "G16", Imm(0)}, 100) +
      Call(239, {"G4", Imm(2), "G16", Imm(1)}, 104) + Call(240, {"G4", Imm(3), "G16", Imm(2), Imm(100)}, 108) +
      Call(241, {"G4", Imm(4), Imm(picture_id)}, 112) + Call(242, {"G4", Imm(5), "G20"}, 116) +
      Call(243, {"G4", Imm(6)}, 120) + Call(244, {"G4", Imm(7), Imm(8), Imm(300)}, 124) +
      Call(575, {"G4", Imm(8), Imm(view_)}, 128) + Call(387, {"G4", Imm(9), Imm(holder)}, 132) +
      Call(424, {"G4", Imm(10), "G8"}, 136) + Call(245, {"G4", Imm(320)}, 140) + Call(246, {"G4"}) +
      Call(246, {"G20"}) +
      // Everything changed.
      Call(211, {Imm(2), Imm(0)}) + Call(211, {Imm(7), Imm(0)}) + Call(276, {Imm(5), Imm(340)}) + Call(225, {}) +
      Call(226, {}) + Call(421, {"G8"}) +
      // The load.
      Call(247, {Imm(320)}, 24) + Call(248, {"G24"}, 144) + Call(249, {"G24", Imm(1), "G16", Imm(0)}, 148) +
      Call(249, {"G24", Imm(2), "G16", Imm(1)}, 152) + Call(250, {"G24", Imm(3), "G16", Imm(2)}, 156) +
      Call(251, {"G24", Imm(4)}, 160) + Call(252, {"G24", Imm(5)}, 164) + Call(248, {"G164"}, 168) +
      Call(254, {"G164", Imm(1), Imm(1000), Imm(100)}, 172) + Call(253, {"G24", Imm(6)}, 176) +
      Call(254, {"G24", Imm(7), Imm(1100), Imm(100)}, 180) + Call(576, {"G24", Imm(8), Imm(view_)}, 184) +
      Call(388, {"G24", Imm(9), Imm(set), Imm(500)}, 188) + Call(425, {"G24", Imm(10), "G8"}, 192) +
      // What the restored state says.
      Call(210, {Imm(2)}, 196) + Call(210, {Imm(7)}, 200) + Call(277, {Imm(5), Imm(1200)}, 204) +
      Call(227, {Imm(220)}, 208) + Call(228, {Imm(0), Imm(1300), Imm(1400)}, 212) + Call(423, {"G8", Imm(260)}, 216);
  // Places each text at its address before the script runs. "changed" is what string variable 5
  // holds between save and load, so finding "hello" again proves a restore.
  RunBody(body, {{200, "hello"},
                 {220, "Alice"},
                 {240, "Bob"},
                 {260, "ev01,a,1"},
                 {280, "nest"},
                 {300, "rawbytes"},
                 {320, "slot1.dat"},
                 {340, "changed"}});

  // G100 to G136 are the ten puts, in the order of their tags, and G140 is the file write.
  for (uint32_t at = 100; at <= 140; at += 4) EXPECT_EQ(Word(at), 1u) << "put at G" << at;
  EXPECT_TRUE(std::filesystem::exists(SaveFile("slot1.dat")));
  EXPECT_TRUE(boxes.empty());
  EXPECT_EQ(Word(144), 0x1234u) << "the user value";
  EXPECT_EQ(Word(148), 1u);
  EXPECT_EQ(Word(152), 1u);
  EXPECT_EQ(Word(156), 1u);
  // Both variables were set to 0 after the save, so 77 and -5 can only come from the file.
  EXPECT_EQ(Word(196), 77u);
  EXPECT_EQ(static_cast<int32_t>(Word(200)), -5);
  qnImageHandle* picture = qn::ScriptImageHandle(Word(160));
  ASSERT_NE(picture, nullptr);
  uint32_t w = 0, h = 0;
  picture->GetSize(&w, &h);
  // Checks both sides at once: 3 * 10 + 2 = 32.
  EXPECT_EQ(w * 10 + h, 32u);
  EXPECT_EQ(picture->GetBytesPerPixel(), 4u);
  // The last pixel of a 3 x 2 picture, at column 2 and row 1, so the whole picture must have come
  // back and not just its start.
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(picture->GetPixelAddress(2, 1)), 4), "\x10\x20\x30\xFF");
  // The test put the source picture into the table itself, so it also takes it out and releases
  // it.
  qnImageHandle::Release(
      static_cast<qnImageHandle*>(qn::HandleTable::Global().Remove(picture_id, qn::HandleType::kImage)));
  EXPECT_NE(Word(164), 0u) << "the nested container";
  // The nested container keeps a user value of its own, 9, beside the outer one's 0x1234.
  EXPECT_EQ(Word(168), 9u);
  EXPECT_EQ(Word(172), 4u);
  EXPECT_EQ(Bytes(1000, 4), "nest");
  EXPECT_EQ(Word(176), 1u);
  EXPECT_EQ(Text(1200), "hello");
  // The maximum was 100, but the result is the chunk's real length of 8.
  EXPECT_EQ(Word(180), 8u);
  EXPECT_EQ(Bytes(1100, 8), "rawbytes");
  EXPECT_EQ(Word(184), 1u);
  ASSERT_EQ(g_view_restored_state.size(), kTask3DSceneStateSize);
  // The cast turns 700 into 188, as the view did when it filled the record. Byte 100 lies well
  // behind the size word.
  EXPECT_EQ(g_view_restored_state[100], static_cast<uint8_t>(700));
  // 388 returns a holder for the restored form; its bytes must equal the copy taken before the
  // save.
  const uint32_t restored_holder = Word(188);
  ASSERT_NE(restored_holder, 0u);
  const qnMotionSavedForm* restored = qn::FindMotionSavedForm(restored_holder);
  ASSERT_NE(restored, nullptr);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(restored->buffer.data), restored->buffer.size), saved_form);
  EXPECT_EQ(Word(192), 1u);
  EXPECT_EQ(Word(204), 1u);
  // The number stored together with "Alice"; the name lists were cleared by 225 and 226 before the
  // load.
  EXPECT_EQ(Word(208), 3u);
  EXPECT_EQ(Word(212), 0u);
  // Entry 0 of the other list comes back as a pair, the name at 1300 and its number 4 at 1400.
  EXPECT_EQ(Text(1300), "Bob");
  EXPECT_EQ(Word(1400), 4u);
  EXPECT_EQ(Word(216), 1u) << "the seen picture";

  // The restored form has a holder besides the one made at the start, so both are deleted along
  // with the set.
  qn::DeleteMotionSavedForm(restored_holder);
  qn::DeleteMotionSavedForm(holder);
  qn::DeleteMotionSet(set);
}

// Lookups take the first chunk of a tag; 469 removes it and shows the
// next; 240 past the end keeps what exists; 254 copies at most its maximum;
// an empty seen tree is a chunk of 0 bytes that reads back as empty.
TEST_F(SaveDataNatives, ChunksOfOneTagClampedRangesAndEmptyForms) {
  // Tag 1 is put twice, as "one" and then "two", and read between the removals. Next, 240 asks for
  // 50 variables from number 2 on when only 4 exist, so it stores 2 and 3. The seen tree is stored
  // while empty and marked afterwards, so reading it back has to remove the mark. The last calls
  // clear the container and then pass handle 0.
  RunBody(Call(238, {Imm(0)}, 4) + Call(244, {"G4", Imm(1), Imm(3), Imm(200)}, 8) +
              Call(244, {"G4", Imm(1), Imm(3), Imm(220)}, 12) + Call(254, {"G4", Imm(1), Imm(1000), Imm(100)}, 16) +
              Call(469, {"G4", Imm(1)}) + Call(254, {"G4", Imm(1), Imm(1010), Imm(2)}, 20) + Call(469, {"G4", Imm(1)}) +
              Call(254, {"G4", Imm(1), Imm(1020), Imm(100)}, 24) + Call(209, {Imm(4)}) + Call(211, {Imm(3), Imm(33)}) +
              Call(68, {}, 28) + Call(240, {"G4", Imm(2), "G28", Imm(2), Imm(50)}, 32) + Call(211, {Imm(3), Imm(0)}) +
              Call(250, {"G4", Imm(2), "G28", Imm(2)}, 36) + Call(210, {Imm(3)}, 40) +
              Call(240, {"G4", Imm(3), "G28", Imm(9), Imm(5)}, 44) + Call(419, {}, 48) +
              Call(424, {"G4", Imm(4), "G48"}, 52) + Call(422, {"G48", Imm(240)}) +
              Call(425, {"G4", Imm(4), "G48"}, 56) + Call(423, {"G48", Imm(240)}, 60) + Call(389, {"G4"}, 64) +
              Call(254, {"G4", Imm(2), Imm(1030), Imm(100)}, 68) + Call(389, {Imm(0)}, 72) + Call(248, {Imm(0)}, 76) +
              Call(390, {Imm(0)}, 80),
          {{200, "one"}, {220, "two"}, {240, "ev02,b"}});
  // The first chunk with the tag is found, although "two" was added later.
  EXPECT_EQ(Word(16), 3u);
  EXPECT_EQ(Bytes(1000, 3), "one");
  EXPECT_EQ(Word(20), 2u) << "a small maximum copies that much";
  // The third byte is still NUL, so the copy stopped at the maximum of 2 and left out the "o" of
  // "two".
  EXPECT_EQ(Bytes(1010, 3), std::string("tw\0", 3));
  EXPECT_EQ(Word(24), 0u) << "no chunk of the tag is left";
  EXPECT_EQ(Word(32), 1u);
  EXPECT_EQ(Word(36), 1u);
  // Variable 3 was set to 0 between 240 and 250, so the 33 comes from the chunk.
  EXPECT_EQ(Word(40), 33u) << "variables 2 and 3 of 4 came back";
  EXPECT_EQ(Word(44), 1u) << "a range past the end is an empty chunk";
  EXPECT_EQ(Word(52), 1u);
  EXPECT_EQ(Word(56), 1u);
  EXPECT_EQ(Word(60), 0u) << "the empty tree replaced the marked one";
  EXPECT_EQ(Word(64), 1u);
  // Tag 2 did hold the two variables before 389, so a length of 0 shows that the chunk is gone.
  EXPECT_EQ(Word(68), 0u) << "cleared";
  // From here on the handle is 0: clearing, reading the user value and 390 give 0 and do not stop
  // the script.
  EXPECT_EQ(Word(72), 0u);
  EXPECT_EQ(Word(76), 0u);
  EXPECT_EQ(Word(80), 0u);
}

// Script memory that is not there, chunks that lie about what they hold
// and names that leave the save folder are refused.
TEST_F(SaveDataNatives, RangesOutsideTheScriptAndDamagedChunksGiveZero) {
  // A nested image whose used size runs past its chunk, a 3D state one byte
  // short, a seen form cut inside a record, a picture of noise, a motion
  // form of noise.
  const uint32_t set = qn::NewMotionSet();
  // The damaged chunks share one container but have separate tags: 1 for the nested image, 2 for
  // the 3D state, 3 for the seen form and 6 for the motion form. A failure with one tag leaves the
  // others to be tried.
  RunBody(Call(238, {Imm(0)}, 4) + Call(244, {"G4", Imm(1), Imm(64), Imm(kGlobals + 250)}, 8) +
              "  set G208 100\n  drop\n" +  // a nested image of used size 100, with no bytes behind its header
              Call(244, {"G4", Imm(1), Imm(16), Imm(200)}, 12) +
              Call(254, {"G4", Imm(1), Imm(kDataSize - 4), Imm(100)}, 16) + Call(252, {"G4", Imm(1)}, 20) +
              Call(244, {"G4", Imm(2), Imm(2083), Imm(0)}, 24) + Call(576, {"G4", Imm(2), Imm(view_)}, 28) +
              Call(244, {"G4", Imm(3), Imm(70), Imm(0)}, 32) + Call(419, {}, 36) +
              Call(425, {"G4", Imm(3), "G36"}, 40) + Call(251, {"G4", Imm(2)}, 44) +
              Call(244, {"G4", Imm(6), Imm(8), Imm(400)}) + Call(388, {"G4", Imm(6), Imm(set), Imm(0)}, 48) +
              Call(245, {"G4", Imm(300)}, 52) + Call(247, {Imm(300)}, 56) + Call(208, {Imm(320)}, 60),
          {{300, "..\\..\\outside.dat"}, {320, "state.dat"}, {400, std::string("\xFF\xFF\xFF\x7F\0\0\0\0", 8)}});
  qn::DeleteMotionSet(set);
  EXPECT_EQ(Word(8), 0u) << "64 bytes from near the end of the data area";
  EXPECT_EQ(Word(12), 1u);
  // The chunk has 16 bytes and only 4 are left at that address, so the call gives 0 and not a
  // shortened copy.
  EXPECT_EQ(Word(16), 0u) << "the copy would run past the data area";
  EXPECT_EQ(Word(20), 0u) << "nested image larger than its chunk";
  EXPECT_EQ(Word(24), 1u);
  EXPECT_EQ(Word(28), 0u) << "a 3D state of the wrong size is not sent";
  // The view stores a record before judging its size, so an empty vector shows that the native
  // itself stopped the 2083 bytes.
  EXPECT_TRUE(g_view_restored_state.empty());
  EXPECT_EQ(Word(40), 0u) << "a seen form cut inside a record";
  EXPECT_EQ(Word(44), 0u) << "no picture";
  // The first word, FF FF FF 7F in little-endian order, claims 0x7FFFFFFF bytes in a chunk of 8.
  EXPECT_EQ(Word(48), 0u) << "a motion form whose size word runs past its chunk";
  EXPECT_EQ(Word(52), 0u) << "a name outside the save folder";
  // The refused write tells the player once; the failed load of the same name adds no second box.
  EXPECT_EQ(boxes.size(), 1u);
  // Two steps up from "saves/game one" would be the scratch folder itself, so that is where an
  // escaped file would appear.
  EXPECT_FALSE(std::filesystem::exists(dir.Join("outside.dat")));
  EXPECT_EQ(Word(56), 0u);
  EXPECT_EQ(Word(60), 0u) << "208 gives 0 even when the state file was written";
  EXPECT_TRUE(std::filesystem::exists(SaveFile("state.dat")));
}

// A save that cannot be written keeps the player's previous save whole
// (seen tree included) and tells the player.
TEST_F(SaveDataNatives, AFailedWriteKeepsThePreviousSaveAndShowsTheBox) {
  // Marks a picture as seen and saves the tree under tag 1, which gives the file something the
  // test can later recognise as the old save.
  const std::string save_and_mark = Call(419, {}, 8) + Call(422, {"G8", Imm(200)}) + Call(238, {Imm(1)}, 4) +
                                    Call(424, {"G4", Imm(1), "G8"}) + Call(245, {"G4", Imm(220)}, 12);
  RunBody(save_and_mark, {{200, "ev01,a,1"}, {220, "save0001.dat"}});
  ASSERT_EQ(Word(12), 1u);
  // The whole file is kept as bytes, so even a partly overwritten save would be noticed.
  const std::string previous = qvrtest::TempDir::ReadFile(SaveFile("save0001.dat"));
  {
    // Holds only inside this block, so the limit is gone before the old save is read again.
    qvrtest::ScopedFileSizeLimit full(10);  // the disk fills after 10 bytes
    // Writes to the same file name with another user value and a chunk of 1000 bytes, far above
    // the limit, so the write must fail on the way.
    RunBody(Call(238, {Imm(2)}, 4) + Call(244, {"G4", Imm(1), Imm(1000), Imm(0)}) + Call(245, {"G4", Imm(220)}, 12),
            {{220, "save0001.dat"}});
  }
  EXPECT_EQ(Word(12), 0u);
  EXPECT_EQ(qvrtest::TempDir::ReadFile(SaveFile("save0001.dat")), previous);
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0], "セーブデータの作成に失敗しました|エラー");
  size_t entries = 0;
  for ([[maybe_unused]] const auto& e : std::filesystem::directory_iterator(SaveFile(""))) ++entries;
  // Only save0001.dat may be in the folder.
  EXPECT_EQ(entries, 1u) << "no temporary file is left";

  // Loads through the natives as a game would: the seen tree starts empty, so the mark found
  // afterwards must come from the old file.
  RunBody(Call(247, {Imm(220)}, 4) + Call(419, {}, 8) + Call(425, {"G4", Imm(1), "G8"}, 12) +
              Call(423, {"G8", Imm(200)}, 16) +
              Call(255, {Imm(220), Imm(1000), Imm(1004), Imm(1008), Imm(1012), Imm(1016)}, 20),
          {{200, "ev01,a,1"}, {220, "save0001.dat"}});
  EXPECT_EQ(Word(12), 1u);
  EXPECT_EQ(Word(16), 1u) << "the old save's seen picture";
  EXPECT_EQ(Word(20), 1u);
  // Two of the words that 255 fills are checked, a year at 1000 and a month at 1004; ranges are
  // used because they depend on the day of the run.
  EXPECT_GE(Word(1000), 2020u);
  EXPECT_TRUE(Word(1004) >= 1 && Word(1004) <= 12);
}

// A file whose chunks do not tile its area is refused as a whole, as is one
// of another kind.
TEST_F(SaveDataNatives, AFileWithABrokenChunkChainIsRefused) {
  qnSaveContainer damaged(3);
  damaged.AppendChunk(1, "good", 4);
  // Eight bytes are a chunk header alone, tag 2 and size 255 in little-endian order, with no data
  // behind it. The length is passed because the literal contains NULs.
  damaged.AppendBytes("\x02\0\0\0\xFF\0\0\0", 8);  // a chunk claiming 255 bytes
  std::filesystem::create_directories(SaveFile(""));
  // Writing must succeed, so that the 0 expected later comes from the check made on loading.
  ASSERT_EQ(damaged.WriteFile(folder_.c_str(), "damaged.dat"), 1);
  qnSaveContainer tail(3);
  tail.AppendChunk(1, "good", 4);
  // Too short for even a chunk header of 8 bytes, although the chunk before it is whole.
  tail.AppendBytes("\x01\0", 2);  // two stray bytes behind the last chunk
  ASSERT_EQ(tail.WriteFile(folder_.c_str(), "tail.dat"), 1);
  dir.WriteFile("saves/game one/other.dat", "QVX\0 not a save file at all");
  // The counterpart to the first two files: the same constructor value and first chunk without
  // stray bytes, so their refusal is due to what was appended.
  qnSaveContainer good(3);
  good.AppendChunk(1, "good", 4);
  ASSERT_EQ(good.WriteFile(folder_.c_str(), "good.dat"), 1);

  // One load per file, with results in G4 to G20. The last asks for "GOOD.DAT" while the file is
  // called "good.dat", so it also shows that letter case does not matter.
  RunBody(Call(247, {Imm(200)}, 4) + Call(247, {Imm(220)}, 8) + Call(247, {Imm(240)}, 12) + Call(247, {Imm(260)}, 16) +
              Call(247, {Imm(280)}, 20),
          {{200, "damaged.dat"}, {220, "tail.dat"}, {240, "other.dat"}, {260, "missing.dat"}, {280, "GOOD.DAT"}});
  EXPECT_EQ(Word(4), 0u);
  EXPECT_EQ(Word(8), 0u);
  EXPECT_EQ(Word(12), 0u);
  // A file that does not exist gives the same 0 as a broken one.
  EXPECT_EQ(Word(16), 0u);
  EXPECT_NE(Word(20), 0u);
}

}  // namespace
