// The network natives: the message each sends to the network task, the
// records they pack and unpack, the event record with its script codes and
// its data block, the chat-log record split between its lines, and the
// script memory they read and write only where it is the script's.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "script/script_native_table.h"
#include "task/network_messages.h"
#include "task/task_numbers.h"
#include "tests/support/scene_task_fakes.h"

namespace {

// Drives natives 169 to 191 through a tree of fake tasks: a script host runs the native, and a
// task of the network type receives what it sends. A test first puts texts and data at fixed
// addresses in the script's memory, sets canned replies in tree.answers by message type, then
// calls the native. Received messages collect in tree.seen, so a test that counts them clears it
// just before the call. Outputs are read back from the script's memory afterwards, or from the
// pushed result.
constexpr uint32_t kNone = 0xFFFFFFFF;  // task id -1

class NetworkNatives : public ::testing::Test {
 protected:
  NetworkNatives() {
    host = tree.NewHost();
    // The rules need the task type, and tell the tree what p2 points at for a message: a record of
    // a given size or a text. The recorded message then holds the contents in p2_bytes or text,
    // which a test can read after the call.
    net = tree.Create(0, kTaskTypeNetwork, "NET");
    tree.Rule(kTaskTypeNetwork, kNetMsgHost, {.p2_bytes = sizeof(qnNetHostRecord)});
    tree.Rule(kTaskTypeNetwork, kNetMsgSetHostName, {.p2_text = true});
    tree.Rule(kTaskTypeNetwork, kNetMsgAppendChatLog, {.p2_bytes = sizeof(qnNetChatRecord)});
  }
  qnScriptVm& vm() { return tree.Vm(host); }
  uint32_t Net() const { return static_cast<uint32_t>(net); }
  // Writes the bytes as they are, without adding a NUL, so callers that place a text must include
  // one. A failed ASSERT here leaves this helper but not the test that called it.
  void Put(uint32_t address, const std::string& bytes) {
    ASSERT_TRUE(vm().WriteRange(address, bytes.data(), bytes.size()));
  }
  std::string Text(uint32_t address) { return std::string(vm().ReadText(address)); }
  // A failed read is reported without stopping the test.
  uint32_t Word(uint32_t address) {
    uint32_t w = 0;
    EXPECT_TRUE(vm().ReadRange(address, &w, 4));
    return w;
  }
  // Runs 191 and gives back the chat record it sent. The last argument is the wanted length of the
  // first line. The name lies at 100 and the message at 200, so a name with its NUL must stay
  // within 100 bytes: the longest used here, 40 characters, ends at 140.
  qnNetChatRecord ChatRecord(const std::string& name, const std::string& message, uint32_t first) {
    Put(100, name + std::string(1, '\0'));
    Put(200, message + std::string(1, '\0'));
    const qvrtest::SceneMessage m = tree.CallOne(host, 191, {Net(), 100, 200, first});
    qnNetChatRecord record{};
    EXPECT_EQ(m.p2_bytes.size(), sizeof record);
    // Copied only when the sizes agree. On a mismatch the check above has failed and the caller
    // gets a zeroed record instead of a read past the end of the bytes.
    if (m.p2_bytes.size() == sizeof record) std::memcpy(&record, m.p2_bytes.data(), sizeof record);
    return record;
  }

  qvrtest::SceneTaskTree tree;
  int32_t host = -1;
  int32_t net = -1;
};

TEST_F(NetworkNatives, EveryNumberOfTheFamilyIsBuilt) {
  for (uint32_t n = 169; n <= 191; ++n) EXPECT_FALSE(qn::IsScriptNativeStub(n)) << n;
}

TEST_F(NetworkNatives, EachNativeSendsItsMessageToTheNetworkTask) {
  // The rows leave out the task id. The numbers after the message type are the message's
  // parameters, so 169 and 189 carry their argument in different places.
  tree.ExpectMessages(host, net,
                      {{169, {2}, kNetMsgSetProvider, 0, 2},
                       {172, {}, kNetMsgConnect},
                       {180, {}, kNetMsgAddressDialog},
                       {184, {}, kNetMsgClearSignals},
                       {185, {}, kNetMsgSignalAll},
                       {187, {}, kNetMsgDrop},
                       {188, {}, kNetMsgStartChat},
                       {189, {1}, kNetMsgShowChatMessage, 1},
                       {190, {0}, kNetMsgShowChatLog, 0}});
  // These push the task's answer.
  struct Answering {
    uint32_t native;
    // Arguments after the task id, which the loop puts in front.
    std::vector<uint32_t> args;
    qvrtest::TestMessage type;
    intptr_t p2;
  } answering[] = {{175, {}, kNetMsgClose, 0},       {176, {}, kNetMsgEnumerate, 0},
                   {177, {}, kNetMsgHasHost, 0},     {178, {0x1234}, kNetMsgStoreValue, 0x1234},
                   {179, {}, kNetMsgOwnId, 0},       {181, {}, kNetMsgAddressResult, 0},
                   {183, {7}, kNetMsgIsSignalled, 7}};
  for (const Answering& a : answering) {
    // The reply differs for each native: 175 must push 0x100 + 175 = 0x1AF. A native that pushed a
    // constant, or the reply to another message, would be noticed. The lambda refers to the table
    // entry, so the table has to outlive the calls.
    tree.answers[a.type] = [&a](intptr_t, intptr_t, intptr_t* out) { *out = 0x100 + a.native; };
    tree.seen.clear();
    std::vector<uint32_t> args = {Net()};
    args.insert(args.end(), a.args.begin(), a.args.end());
    const auto result = tree.Call(host, a.native, args);
    EXPECT_EQ(result.run_code, qn::kScriptPushContinue) << a.native;
    EXPECT_EQ(result.result, 0x100 + a.native) << a.native;
    // Fatal, because the lines below index the first message.
    ASSERT_EQ(tree.seen.size(), 1u) << a.native;
    EXPECT_EQ(tree.seen[0].type, a.type) << a.native;
    EXPECT_EQ(tree.seen[0].task, net) << a.native;
    EXPECT_EQ(tree.seen[0].p2, a.p2) << a.native;
  }
}

TEST_F(NetworkNatives, NothingIsSentToTaskMinusOne) {
  // The explicit length 2 keeps the NUL; built from the literal alone the string would end after
  // the letter. Native 191 uses this one text as both name and message, so its silence cannot be
  // blamed on unreadable arguments.
  Put(100, std::string("a\0", 2));
  for (const auto& [native, args] :
       std::vector<std::pair<uint32_t, std::vector<uint32_t>>>{{186, {kNone, 300, 320}},
                                                               {187, {kNone}},
                                                               {188, {kNone}},
                                                               {189, {kNone, 1}},
                                                               {190, {kNone, 1}},
                                                               {191, {kNone, 100, 100, 5}}}) {
    tree.seen.clear();
    const auto result = tree.Call(host, native, args);
    EXPECT_TRUE(tree.seen.empty()) << native;
    // Of the natives in this table, 186 is the one whose pushed result is checked: it must still
    // give the script 0.
    if (native == 186) {
      EXPECT_EQ(result.result, 0u);
    }
  }
}

TEST_F(NetworkNatives, HostNameAndHostRecords) {
  // 14 characters and the NUL make 15 bytes.
  Put(100, std::string("127.0.0.1:2310\0", 15));
  EXPECT_EQ(tree.CallOne(host, 170, {Net(), 100}).text, "127.0.0.1:2310");
  Put(200, std::string("room\0", 5));
  tree.answers[kNetMsgHost] = [](intptr_t, intptr_t, intptr_t* out) { *out = 1; };
  tree.seen.clear();
  EXPECT_EQ(tree.Call(host, 171, {Net(), 200, 4}).result, 1u);
  ASSERT_EQ(tree.Of(kNetMsgHost).size(), 1u);
  const qvrtest::SceneMessage m = tree.Of(kNetMsgHost)[0];
  // Must hold before the copy below, which reads a whole record from these bytes.
  ASSERT_EQ(m.p2_bytes.size(), sizeof(qnNetHostRecord));
  qnNetHostRecord record;
  std::memcpy(&record, m.p2_bytes.data(), sizeof record);
  EXPECT_STREQ(record.name, "room");
  // The script supplies just a name and a player count, so the reserved pair has to arrive as null
  // and 0.
  EXPECT_EQ(record.reserved, nullptr);
  EXPECT_EQ(record.reserved_size, 0u);
  EXPECT_EQ(record.max_players, 4u);
}

TEST_F(NetworkNatives, SendReadsOnlyDataThatLiesInScriptMemory) {
  std::vector<uint8_t> sent;
  uint32_t target = 0, type = 0;
  bool had_data = false;
  // Runs while the message is being handled and copies the fields and data out, so the checks
  // after the call do not depend on the record or its data still existing.
  tree.answers[kNetMsgSend] = [&](intptr_t, intptr_t p2, intptr_t* out) {
    const auto* r = TaskParamPtr<const qnNetSendRecord>(p2);
    target = r->target;
    type = r->type;
    had_data = r->data != nullptr;
    // With null data this is an empty range only if the size is 0 as well. The later call with
    // address 0 and size 50 therefore also needs the native to pass on size 0.
    sent.assign(static_cast<const uint8_t*>(r->data), static_cast<const uint8_t*>(r->data) + r->size);
    *out = 1;
  };
  // No NUL is written: the size argument, 8, is what ends the data.
  Put(400, "payload!");
  tree.CallOne(host, 173, {Net(), 0x102, 77, 400, 8});
  EXPECT_EQ(target, 0x102u);
  EXPECT_EQ(type, 77u);
  EXPECT_EQ(std::string(sent.begin(), sent.end()), "payload!");
  // No data: none is passed, whatever the size says.
  tree.CallOne(host, 173, {Net(), 0, 0x80000009, 0, 50});
  EXPECT_FALSE(had_data);
  EXPECT_TRUE(sent.empty());
  // A size running past the script's data: nothing is sent.
  tree.seen.clear();
  // 4000 + 1000 = 5000 has to lie beyond the end of the script's data for this case to mean
  // anything. If the fake's data area grows, these numbers must grow too.
  tree.Call(host, 173, {Net(), 0, 77, 4000, 1000});
  EXPECT_TRUE(tree.Of(kNetMsgSend).empty());
}

TEST_F(NetworkNatives, AddressesComeBackIntoScriptMemory) {
  // Plays the network task: it fills the record in place, and the native then carries text and
  // port to the two script addresses.
  tree.answers[kNetMsgAddress] = [](intptr_t, intptr_t p2, intptr_t* out) {
    auto* r = TaskParamPtr<qnNetAddressRecord>(p2);
    std::strcpy(r->text, "192.168.0.20");
    r->port = 2302;
    *out = 1;
  };
  // The text takes 13 bytes with its NUL, 500 to 512, and so stays clear of the port word at 600.
  EXPECT_EQ(tree.Call(host, 174, {Net(), 0, 500, 600}).result, 1u);
  EXPECT_EQ(Text(500), "192.168.0.20");
  EXPECT_EQ(Word(600), 2302u);
  // A text that does not fit the script's space is cut there: six bytes
  // before its end take five characters and the NUL.
  const uint32_t near_end = 500 + vm().Resolve(500).size - 6;
  tree.Call(host, 174, {Net(), 0, near_end, 600});
  EXPECT_EQ(Text(near_end), "192.1");
  // For this message p2 is a plain character buffer and not a record, and the reply value is left
  // alone.
  tree.answers[kNetMsgAddressText] = [](intptr_t, intptr_t p2, intptr_t*) {
    std::strcpy(TaskParamPtr<char>(p2), "10.0.0.1");
  };
  tree.CallOne(host, 182, {Net(), 700});
  EXPECT_EQ(Text(700), "10.0.0.1");
}

TEST_F(NetworkNatives, PollingWritesTheRecordTheScriptCodeAndTheData) {
  // Static, so that the lambda below can name it without a capture. sizeof counts the NUL, giving
  // 6 bytes, which lets the block be read back as a text.
  static const char kChat[] = "hello";
  tree.answers[kNetMsgPoll] = [](intptr_t, intptr_t p2, intptr_t* out) {
    *TaskParamPtr<qnNetEventRecord>(p2) =
        qnNetEventRecord{0x102, kNetLabelChat, reinterpret_cast<const uint8_t*>(kChat), sizeof kChat, 0};
    *out = 1;
  };
  // The record goes to 300 as three words: 0x102 at 300, the script code at 304 and the data size
  // at 308. The word at 320 receives the script address of the data block.
  EXPECT_EQ(tree.Call(host, 186, {Net(), 300, 320}).result, 1u);
  EXPECT_EQ(Word(300), 0x102u);
  EXPECT_EQ(Word(304), 0xFFFF000Fu);
  EXPECT_EQ(Word(308), sizeof kChat);
  EXPECT_EQ(Text(Word(320)), "hello");
  // Every poll of the same event gives a block of its own.
  const uint32_t first_block = Word(320);
  tree.Call(host, 186, {Net(), 300, 320});
  EXPECT_NE(Word(320), first_block);

  // Known labels turn into codes of the form 0xFFFF00xx, while other values such as 77 pass
  // unchanged. 0x7FFF0000 shows that a large unknown value is not altered either.
  struct Case {
    int32_t label;
    uint32_t code;
  } cases[] = {{kNetLabelConnected, 0xFFFF0007}, {kNetLabelPlayerLeft, 0xFFFF000D}, {77, 77}, {0x7FFF0000, 0x7FFF0000}};
  for (const Case& c : cases) {
    // Replaces the reply of the previous round; the data pointer is null and the last field holds
    // 0x55.
    tree.answers[kNetMsgPoll] = [&c](intptr_t, intptr_t p2, intptr_t* out) {
      *TaskParamPtr<qnNetEventRecord>(p2) = qnNetEventRecord{0, c.label, nullptr, 0, 0x55};
      *out = 1;
    };
    EXPECT_EQ(tree.Call(host, 186, {Net(), 300, 320}).result, 1u);
    EXPECT_EQ(Word(304), c.code) << c.label;
    EXPECT_EQ(Word(308), 0u);
    EXPECT_EQ(Word(320), 0x55u) << "without data the data word is stored";
  }
  // No event, or no such task: 0, nothing written.
  tree.answers.erase(kNetMsgPoll);
  // Fills all three record words with a pattern, so that a stray write of zeros would show as
  // well.
  Put(300, std::string(12, '\x11'));
  EXPECT_EQ(tree.Call(host, 186, {Net(), 300, 320}).result, 0u);
  EXPECT_EQ(tree.Call(host, 186, {999, 300, 320}).result, 0u);
  EXPECT_EQ(Word(300), 0x11111111u);
}

TEST_F(NetworkNatives, TheChatRecordSplitsItsLinesOnWholeCharacters) {
  // Longer than the first line's limit of 20, so the message splits into 20 and 20 bytes.
  const std::string forty(40, 'm');
  qnNetChatRecord r = ChatRecord("aki", forty, 20);
  EXPECT_STREQ(r.name, "aki");
  EXPECT_EQ(std::string(r.line1), std::string(20, 'm'));
  EXPECT_EQ(std::string(r.line2), std::string(20, 'm'));

  // A lead byte at a3 - 1 stays whole on the second line.
  const std::string kana = "\x82\xA0";  // one double-byte character
  // The lead byte sits at index 19 and its trail byte at 20, so a cut at 20 would fall between
  // them. The cut moves back to 19, and the second line starts with the whole character.
  r = ChatRecord("aki", std::string(19, 'x') + kana + "yz", 20);
  EXPECT_EQ(std::string(r.line1), std::string(19, 'x'));
  EXPECT_EQ(std::string(r.line2), kana + "yz");

  // At most 30 bytes on the first line, at most 31 on the second and in the
  // name, each ended by a NUL.
  r = ChatRecord(std::string(40, 'n'), std::string(100, 'q'), 64);
  EXPECT_EQ(std::string(r.name), std::string(31, 'n'));
  EXPECT_EQ(std::string(r.line1), std::string(30, 'q'));
  EXPECT_EQ(std::string(r.line2), std::string(31, 'q'));
  // The first line stops one byte sooner than the other fields, so two zero bytes follow its 30
  // characters.
  EXPECT_EQ(r.line1[30], 0);
  EXPECT_EQ(r.line1[31], 0);

  // A short message stays on the first line.
  r = ChatRecord("aki", "hi", 20);
  EXPECT_STREQ(r.line1, "hi");
  // The unused second line must be an empty text.
  EXPECT_EQ(r.line2[0], 0);
}

}  // namespace
