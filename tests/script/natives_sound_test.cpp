// The sound natives: the message each sends to the sound task (found through
// the root), fades packed as duration and target, records passed by
// address, loads only in modes 1 and 2, and the loop list turned into one
// loop record per line.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "core/file_manager.h"
#include "script/natives_resource_path.h"
#include "script/script_native_table.h"
#include "task/sound_messages.h"
#include "task/task_numbers.h"
#include "tests/support/scene_task_fakes.h"
#include "tests/support/temp_dir.h"

namespace {

// Sound names resolve as "snd\<name>".
int32_t ResolveSounds(const char* name, const char* category, char* destination, size_t capacity) {
  // Other categories resolve to nothing, so the natives must ask for "sound" to get a path.
  if (std::strcmp(category, "sound") != 0) return 0;
  const std::string path = std::string("snd\\") + name;
  // The extra byte is the terminator, which the copy below includes; a path that does not fit is
  // refused rather than cut.
  if (path.size() + 1 > capacity) return 0;
  std::memcpy(destination, path.c_str(), path.size() + 1);
  return 1;
}

// Script arguments are 32-bit words, so a float is passed as its bits: 1.5 becomes 0x3FC00000.
uint32_t FloatWord(float f) {
  uint32_t w;
  std::memcpy(&w, &f, 4);
  return w;
}

// Holds a script host in a tree of fake tasks that records the messages sent to the sound task.
// Tests call a native on the host, then look at the recorded message or at the result pushed for
// the script.
class SoundNatives : public ::testing::Test {
 protected:
  SoundNatives() {
    host = tree.NewHost();
    qn::SetScriptResourceResolver(ResolveSounds);
    // For these types p2 is the address of a record, and the rule gives the number of bytes to
    // record: 8 for two floats, 12 for three, 16 for four integers and 48 for a loop record.
    for (auto [type, bytes] : std::vector<std::pair<qnTaskMessageType, size_t>>{{kSoundMsgMaxDistance, 8},
                                                                                {kSoundMsgPosition3D, 12},
                                                                                {kSoundMsgVelocity3D, 12},
                                                                                {kSoundMsgDopplerFactor, 4},
                                                                                {kSoundMsgAddGroup, 16},
                                                                                {kSoundMsgLoopInfo, 48}})
      tree.Rule(kTaskTypeSound, type, {.p2_bytes = bytes});
    for (qvrtest::TestMessage type : {kSoundMsgLoadStream, kSoundMsgLoadStatic, kSoundMsgGroupLoadStream,
                                      kSoundMsgGroupLoadStatic, kSoundMsgKindLoadStream, kSoundMsgKindLoadStatic})
      tree.Rule(kTaskTypeSound, type, {.p2_text = true});
    previous_ = std::filesystem::current_path();
    // Sound paths such as snd\here.ogg are relative, so they are looked up from the temporary
    // directory.
    std::filesystem::current_path(dir.path());
  }
  // The body runs before the members are destroyed, so the working directory is restored while dir
  // still exists. The resolver is global and would otherwise stay set for later tests.
  ~SoundNatives() override {
    std::filesystem::current_path(previous_);
    qn::SetScriptResourceResolver(nullptr);
  }
  qnScriptVm& vm() { return tree.Vm(host); }
  int32_t SoundTaskId() { return static_cast<int32_t>(tree.root()->sound_task_id()); }

  qvrtest::SceneTaskTree tree;
  qvrtest::TempDir dir;
  qnFileManager manager;
  int32_t host = -1;

 private:
  std::filesystem::path previous_;
};

TEST_F(SoundNatives, EveryNumberOfTheFamilyIsBuilt) {
  for (uint32_t n : {155u, 156u, 157u, 158u, 159u, 160u, 161u, 162u, 163u, 164u, 165u, 166u, 167u,
                     168u, 284u, 347u, 348u, 349u, 400u, 569u, 587u, 588u, 602u, 603u, 604u})
    EXPECT_FALSE(qn::IsScriptNativeStub(n)) << n;
}

TEST_F(SoundNatives, EachNativeSendsItsMessageToTheSoundTask) {
  struct Case {
    uint32_t native;
    std::vector<uint32_t> args;
    qvrtest::TestMessage type;
    intptr_t p1, p2;
  };
  // Fades carry two numbers in p2, with the duration in the high 16 bits and the target in the low
  // 16: 60 and 80 give 0x3C0050. A negative target keeps its low 16 bits, so -50 becomes 0xFFCE.
  // The plain pan of -20 has p2 to itself and must arrive sign-extended.
  const std::vector<Case> cases = {
      {156, {3}, kSoundMsgUnload, 3, 0},
      {157, {3, 2}, kSoundMsgPlay, 3, 2},
      {158, {3}, kSoundMsgPause, 3, 0},
      {159, {3}, kSoundMsgStop, 3, 0},
      {161, {4, 70}, kSoundMsgSetVolume, 4, 70},
      {163, {4, 80, 60}, kSoundMsgFadeVolume, 4, 0x3C0050},
      {164, {4, uint32_t(-20)}, kSoundMsgSetPan, 4, -20},
      {166, {4, uint32_t(-50), 30}, kSoundMsgFadePan, 4, (30 << 16) | 0xFFCE},
      {603, {9}, kSoundMsgRemoveGroup, 9, 0},
  };
  for (const Case& c : cases) {
    const qvrtest::SceneMessage m = tree.CallOne(host, c.native, c.args);
    EXPECT_EQ(m.task, SoundTaskId()) << "native " << c.native;
    EXPECT_EQ(m.type, c.type) << "native " << c.native;
    EXPECT_EQ(m.p1, c.p1) << "native " << c.native;
    EXPECT_EQ(m.p2, c.p2) << "native " << c.native;
  }
}

TEST_F(SoundNatives, RecordsGoByAddress) {
  const std::vector<uint32_t> xyz = {FloatWord(1.5f), FloatWord(-2), FloatWord(8)};
  // The record holds only the two distances; the sound number travels in p1.
  EXPECT_EQ(tree.CallOne(host, 167, {2, FloatWord(3), FloatWord(40)}).P2As<float>(), (std::vector<float>{3, 40}));
  auto m = tree.CallOne(host, 168, {2, xyz[0], xyz[1], xyz[2]});
  EXPECT_EQ(m.type, kSoundMsgPosition3D);
  EXPECT_EQ(m.P2As<float>(), (std::vector<float>{1.5f, -2, 8}));
  m = tree.CallOne(host, 347, {2, xyz[0], xyz[1], xyz[2]});
  EXPECT_EQ(m.type, kSoundMsgVelocity3D);
  EXPECT_EQ(m.P2As<float>(), (std::vector<float>{1.5f, -2, 8}));
  m = tree.CallOne(host, 348, {2, FloatWord(0.5f)});
  EXPECT_EQ(m.type, kSoundMsgDopplerFactor);
  EXPECT_EQ(m.p1, 2);
  EXPECT_EQ(m.P2As<float>(), std::vector<float>{0.5f});
  // The first argument is the group number in p1, and the other four fill the record in the same
  // order.
  m = tree.CallOne(host, 602, {9, kSoundKindSe, 4, 8, 90});
  EXPECT_EQ(m.type, kSoundMsgAddGroup);
  EXPECT_EQ(m.p1, 9);
  EXPECT_EQ(m.P2As<int32_t>(), (std::vector<int32_t>{kSoundKindSe, 4, 8, 90}));
}

TEST_F(SoundNatives, AnswersArePushed) {
  // These answers come back through the out pointer, and the native pushes that value. The
  // negative pan checks that the sign survives.
  tree.answers[kSoundMsgIsPlaying] = [](intptr_t, intptr_t, intptr_t* out) { *out = 1; };
  tree.answers[kSoundMsgGetVolume] = [](intptr_t, intptr_t, intptr_t* out) { *out = 64; };
  tree.answers[kSoundMsgGetPan] = [](intptr_t, intptr_t, intptr_t* out) { *out = -7; };
  tree.answers[kSoundMsgLengthMs] = [](intptr_t, intptr_t, intptr_t* out) { *out = 2500; };
  tree.answers[kSoundMsgPlayCount] = [](intptr_t, intptr_t, intptr_t* out) { *out = 3; };
  const std::vector<std::pair<uint32_t, int32_t>> cases = {{160, 1}, {162, 64}, {165, -7}, {569, 2500}, {587, 3}};
  for (auto [native, value] : cases) {
    const auto r = tree.Call(host, native, {1});
    EXPECT_EQ(r.run_code, qn::kScriptPushContinue) << native;
    EXPECT_EQ(int32_t(r.result), value) << native;
  }
  // 349 pushes the word the task fills; 588's word nobody fills stays 0.
  EXPECT_EQ(tree.Call(host, 349, {1}).result, 0u);
  // For 349 the answer goes through p2, which points to a word of the native, and not through out.
  tree.answers[kSoundMsgIsFading] = [](intptr_t, intptr_t p2, intptr_t*) { *TaskParamPtr<int32_t>(p2) = 1; };
  EXPECT_EQ(tree.Call(host, 349, {1}).result, 1u);
  // Earlier messages are dropped so that the one left belongs to 588.
  tree.seen.clear();
  EXPECT_EQ(tree.Call(host, 588, {1}).result, 0u);
  ASSERT_EQ(tree.seen.size(), 1u);
  EXPECT_EQ(tree.seen[0].type, kSoundMsgNothing);
}

TEST_F(SoundNatives, LoadsSendOnlyInModesOneAndTwo) {
  vm().WriteText(100, "bgm%d[G96]");
  const uint32_t seven = 7;
  // The name at 100 refers to the word at 96, so it is formatted to "bgm7" before the resolver
  // adds the folder.
  vm().WriteRange(96, &seven, 4);
  // Only this message gets an answer. The others show what is pushed without one: 0 from 155 and
  // -1 from 604.
  tree.answers[kSoundMsgLoadStream] = [](intptr_t, intptr_t, intptr_t* out) { *out = 1; };
  struct Case {
    uint32_t native;
    std::vector<uint32_t> args;
    qvrtest::TestMessage type;  // 0: nothing is sent
    intptr_t p1;
    uint32_t result;
  };
  // The last argument is the mode: 1 streams, 2 loads statically, and the modes 0 and 3 tried here
  // send nothing. For 604 the argument before it selects the group message when 1 and the kind
  // message when 0. The first argument reaches p1 unchanged, even with a bit set above the low 16.
  const std::vector<Case> cases = {
      {155, {5, 0, 100, 1}, kSoundMsgLoadStream, 5, 1},
      {155, {5, 0, 100, 2}, kSoundMsgLoadStatic, 5, 0},
      {155, {5, 0, 100, 3}, 0, 0, 0},
      {604, {2, 0, 100, 1, 1}, kSoundMsgGroupLoadStream, 2, uint32_t(-1)},
      {604, {2 | (1 << 16), 0, 100, 1, 2}, kSoundMsgGroupLoadStatic, 2 | (1 << 16), uint32_t(-1)},
      {604, {1, 0, 100, 0, 1}, kSoundMsgKindLoadStream, 1, uint32_t(-1)},
      {604, {1, 0, 100, 0, 2}, kSoundMsgKindLoadStatic, 1, uint32_t(-1)},
      {604, {1, 0, 100, 0, 0}, 0, 0, 0},
  };
  for (const Case& c : cases) {
    tree.seen.clear();
    const auto r = tree.Call(host, c.native, c.args);
    EXPECT_EQ(r.run_code, qn::kScriptPushContinue);
    EXPECT_EQ(r.result, c.result) << c.native << " mode " << c.args.back();
    // Type 0 marks the cases without a message, so there is nothing further to compare.
    if (c.type == 0) {
      EXPECT_TRUE(tree.seen.empty()) << c.native;
      continue;
    }
    ASSERT_EQ(tree.seen.size(), 1u) << c.native;
    EXPECT_EQ(tree.seen[0].type, c.type);
    EXPECT_EQ(tree.seen[0].p1, c.p1);
    EXPECT_EQ(tree.seen[0].text, "snd\\bgm7");
  }
  // Once the task answers, 604 pushes that answer in place of -1.
  tree.answers[kSoundMsgGroupLoadStream] = [](intptr_t, intptr_t, intptr_t* out) { *out = 4; };
  EXPECT_EQ(tree.Call(host, 604, {2, 0, 100, 1, 1}).result, 4u);
}

TEST_F(SoundNatives, SoundExistsLooksTheResolvedNameUp) {
  // Only this file is created. The resolver gives a path with a backslash, and the lookup still
  // finds the file.
  dir.WriteFile("snd/here.ogg", "x");
  vm().WriteText(100, "here.ogg");
  vm().WriteText(200, "gone.ogg");
  EXPECT_EQ(tree.Call(host, 284, {0, 100}).result, 1u);
  EXPECT_EQ(tree.Call(host, 284, {0, 200}).result, 0u);
}

TEST_F(SoundNatives, TheLoopListSendsOneRecordPerLine) {
  // The list mixes the accepted forms: a quoted name, a missing start or end, tabs and spaces,
  // hexadecimal numbers and comments. The comment line and the empty line give no record, so six
  // lines yield four.
  dir.WriteFile("snd/loops.txt",
                "// the loop points of the music\r\n"
                "\"bgm01\"\r\n"
                "bgm02 1000\r\n"
                "bgm03\t0x10   0x20 /* hexadecimal */\r\n"
                "\r\n"
                "a_sound_name_far_too_long_for_the_record 5 6\r\n");
  vm().WriteText(100, "loops.txt");
  tree.seen.clear();
  EXPECT_EQ(tree.Call(host, 400, {0, 100}).run_code, qn::kScriptContinue);
  struct Expected {
    std::string name;
    int64_t start, end;
  };
  // A missing start becomes 0 and a missing end -1. The long name is cut to 31 characters
  // including the "snd\" prefix, so 27 characters of the name itself remain.
  const std::vector<Expected> expected = {{"snd\\bgm01", 0, -1},
                                          {"snd\\bgm02", 1000, -1},
                                          {"snd\\bgm03", 16, 32},
                                          {std::string("snd\\a_sound_name_far_too_long_for_the_record", 31), 5, 6}};
  const auto records = tree.Of(kSoundMsgLoopInfo);
  // The loop below indexes both lists together, so the counts have to agree first.
  ASSERT_EQ(records.size(), expected.size());
  for (size_t i = 0; i < expected.size(); ++i) {
    qnSoundLoopInfo r;
    // The size is checked before the bytes are copied into the record.
    ASSERT_EQ(records[i].p2_bytes.size(), sizeof r);
    std::memcpy(&r, records[i].p2_bytes.data(), sizeof r);
    EXPECT_EQ(std::string(r.name, strnlen(r.name, sizeof r.name)), expected[i].name) << i;
    // The last byte stays a terminator even when the name was cut.
    EXPECT_EQ(r.name[31], '\0');
    EXPECT_EQ(r.loopStart, expected[i].start) << i;
    EXPECT_EQ(r.loopEnd, expected[i].end) << i;
  }
  // A missing list sends nothing.
  vm().WriteText(100, "none.txt");
  // The records of the first list are dropped, so an empty list here means the second call sent
  // nothing.
  tree.seen.clear();
  tree.Call(host, 400, {0, 100});
  EXPECT_TRUE(tree.seen.empty());
}

}  // namespace
