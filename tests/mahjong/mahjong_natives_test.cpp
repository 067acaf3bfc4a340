// The mahjong natives (470-513) called by assembled scripts on a real script
// task: the handle ids and what a stale or foreign id does, the argument
// layouts of the array natives, and the counts SendCommandValues refuses.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/handle_table.h"
#include "mahjong/mahjong_game.h"
#include "mahjong/mahjong_game_instance.h"
#include "mahjong/mahjong_natives.h"
#include "mahjong/mahjong_states.h"
#include "mahjong/mahjong_tiles.h"
#include "tests/script/library_natives_fixture.h"
#include "tests/support/mahjong_state_builder.h"
#include "tests/support/native_call_lines.h"

namespace {

class MahjongNatives : public qvrtest::LibraryNatives {
 protected:
  void SetUp() override {
    qn::RegisterMahjongNatives();
    qn::ProcessMahjongGame().random.Seed(9);
  }

  // A call of native n with argument words written as assembler operands,
  // storing a pushed result at `store`.
  static std::string Call(uint32_t n, const std::vector<std::string>& words, uint32_t store = 0) {
    return qvrtest::NativeCallLines(n, words, store);
  }
  static std::string Set(uint32_t at, int32_t value) {
    return "  push s:" + std::to_string(value) + "\n  popto G" + std::to_string(at) + "\n";
  }
  int32_t Int(uint32_t at) const { return static_cast<int32_t>(Word(at)); }

  // A new object at G4 and a started four-player game (character types at
  // 300, starting points at 320).
  static std::string NewGame() {
    return Call(470, {}, 4) + Set(300, 1) + Set(304, 2) + Set(308, 3) + Set(320, 30000) + Set(324, 20000) +
           Set(328, 25000) + Set(332, 25000) + Call(472, {"G4", "4", "2", "1", "1", "2", "1", "300", "320"});
  }
};

TEST_F(MahjongNatives, EveryNumberOfTheFamilyIsBuilt) {
  for (uint32_t n = 470; n <= 513; ++n) EXPECT_FALSE(qn::IsScriptNativeStub(n)) << n;
}

TEST_F(MahjongNatives, AScriptStartsAGameAndPollsItByItsHandle) {
  const uint32_t live_before = qn::HandleTable::Global().Count();
  RunBody(NewGame() + Call(473, {"G4"}, 8) + Call(473, {"G4"}, 12) + Call(483, {"G4", "3", "4"}) +
          Call(473, {"G4"}, 16) + Call(475, {"G4"}, 20) + Call(495, {"G4", "0"}, 24) + Call(495, {"G4", "1"}, 28) +
          Call(481, {"G4"}, 32) + Call(492, {"G4"}, 36) + Call(471, {"G4"}) + Call(473, {"G4"}, 40) +
          Call(475, {"G4"}, 44));
  EXPECT_NE(Word(4), 0u);
  EXPECT_LT(Word(4), 0x80000000u);
  EXPECT_EQ(Int(8), qn::kMahjongCommandShuffle);  // answered by the poll itself
  EXPECT_EQ(Int(12), qn::kMahjongCommandDice);
  EXPECT_EQ(Int(16), qn::kStateDealStart);
  EXPECT_EQ(Int(20), 4);
  EXPECT_EQ(Int(24), 30000);
  EXPECT_EQ(Int(28), 20000);
  EXPECT_EQ(Int(32), 0);
  EXPECT_EQ(Int(36), 122);
  // Destroyed: the id is stale and acts as 0.
  EXPECT_EQ(Int(40), 0);
  EXPECT_EQ(Int(44), 0);
  EXPECT_EQ(qn::HandleTable::Global().Count(), live_before);
}

TEST_F(MahjongNatives, HandleZeroAStrangeWordAndAnotherTypesIdDoNothing) {
  int other_object = 0;
  const uint32_t foreign = qn::HandleTable::Global().Add(qn::HandleType::kOther, &other_object);
  ASSERT_NE(foreign, 0u);
  for (const std::string& handle :
       {std::string("0"), std::string("s:-1"), std::string("0x12345"), std::to_string(foreign)}) {
    RunBody(Set(100, 77) + Call(473, {handle}, 8) + Call(475, {handle}, 12) + Call(491, {handle, "0", "0"}, 16) +
            Call(493, {handle, "0"}, 20) + Call(506, {handle, "0"}, 24) + Call(486, {handle, "0", "100"}, 28) +
            Call(482, {handle, "0x20105", "100", "104", "108"}) + Call(471, {handle}));
    EXPECT_EQ(Int(8), 0) << handle;
    EXPECT_EQ(Int(12), 0) << handle;
    EXPECT_EQ(Int(16), -1) << handle;
    EXPECT_EQ(Int(20), -1) << handle;
    EXPECT_EQ(Int(24), -1) << handle;
    EXPECT_EQ(Int(28), 0) << handle;
    EXPECT_EQ(Int(100), 77) << handle;  // nothing written
  }
  EXPECT_EQ(qn::HandleTable::Global().Remove(foreign, qn::HandleType::kOther), &other_object);
}

TEST_F(MahjongNatives, ArrayArgumentsAreWrittenAtTheirAddresses) {
  RunBody(NewGame() + Call(482, {"G4", "0x20105", "100", "104", "108"}) + Call(473, {"G4"}) + Call(473, {"G4"}) +
          Call(512, {"G4", "400"}, 8) + Call(483, {"G4", "2", "2"}) + Call(512, {"G4", "400"}, 12) +
          Call(496, {"G4", "120", "124", "128", "140"}) + Call(479, {"G4", "0", "500"}, 16) +
          Call(502, {"G4", "200"}, 20) + Call(505, {"G4", "10015", "0", "0"}, 24));
  EXPECT_EQ(Int(100), 0x20000);
  EXPECT_EQ(Int(104), 1);
  EXPECT_EQ(Int(108), 5);
  EXPECT_EQ(Int(8), 0);  // the dead wall before the dice
  EXPECT_EQ(Int(12), 1);
  const qnMahjongGame& game = qn::ProcessMahjongGame();
  EXPECT_EQ(Word(400), qn::TileAtDrawIndex(const_cast<qnMahjongGame&>(game), 61 * 2 + 1));
  EXPECT_EQ(Int(120), 0);  // round wind
  EXPECT_EQ(Int(128), 1);  // first dealer
  EXPECT_EQ(Int(140), 3);  // seat of player 0 with player 1 dealing
  EXPECT_EQ(Int(144), 0);
  EXPECT_EQ(Int(16), 0);  // no tiles dealt yet
  EXPECT_EQ(Int(20), 1);
  EXPECT_EQ(Int(24), 1);  // 10015 with no values
}

TEST_F(MahjongNatives, SendCommandValuesRefusesCountsItCannotRead) {
  RunBody(NewGame() + Set(200, 3) + Set(204, 4) + Call(473, {"G4"}) + Call(473, {"G4"}) +
          Call(505, {"G4", "10004", "s:-1", "200"}, 8) + Call(505, {"G4", "10004", "0x40000000", "200"}, 12) +
          Call(505, {"G4", "10004", "2", "0x7fff0000"}, 16) + Call(505, {"G4", "10004", "5000", "200"}, 20) +
          Call(473, {"G4"}, 24) + Call(505, {"G4", "10004", "2", "200"}, 28) + Call(473, {"G4"}, 32) +
          Call(471, {"G4"}));
  EXPECT_EQ(Int(8), 0);
  EXPECT_EQ(Int(12), 0);
  EXPECT_EQ(Int(16), 0);
  EXPECT_EQ(Int(20), 0);
  EXPECT_EQ(Int(24), qn::kMahjongCommandDice);  // nothing was sent
  EXPECT_EQ(Int(28), 1);
  EXPECT_EQ(Int(32), qn::kStateDealStart);
}

TEST_F(MahjongNatives, ScoreAndHandNativesWriteTheirOutputs) {
  qnMahjongGame& game = qn::ProcessMahjongGame();
  RunBody(NewGame() + Set(100, 7) + Call(494, {"G4", "0", "100", "104", "108", "112", "116"}) +
          Call(490, {"G4", "0", "120", "124"}, 8) + Call(497, {"G4", "0"}, 12) + Call(504, {"G4"}, 16));
  // Player 0 holds nothing yet: a score of 0 everywhere, no score items.
  for (uint32_t at = 100; at <= 116; at += 4) EXPECT_EQ(Int(at), 0) << at;
  EXPECT_EQ(Int(8), 0);
  EXPECT_EQ(Int(12), 0);
  EXPECT_EQ(Int(16), game.dora_indicators);
}

// Player 0's own turn set up on the process's game: the script reads the
// options, filters and decodes them, looks at the waits and the hand,
// declares ready and reads the discard and the deposit, all by natives.
TEST_F(MahjongNatives, AScriptPlaysAnOwnTurnThroughTheNatives) {
  qnMahjongGame& game = qn::ProcessMahjongGame();
  qvrtest::MahjongStateBuilder(4)
      .CurrentPlayer(0)
      .Hand(0, "123m 456m 789m 11p 45s +7z")
      .Points(0, 25000)
      .Points(1, 25000)
      .Points(2, 25000)
      .Points(3, 25000)
      .Build(game);
  game.deposits = 0;
  game.repeat_count = 0;
  game.next_state = qn::kStateOwnTurnOptions;
  const std::string ready = std::to_string(qn::kOptionReady);
  RunBody(Call(470, {}, 4) + Call(473, {"G4"}, 8) + Call(484, {"G4"}, 12) + Call(513, {"G4", "0"}, 16) +
          Call(487, {"G4", ready, "0", "100"}, 20) + Call(485, {"G4", ready}, 24) + Call(506, {"G4", "0"}, 28) +
          Call(486, {"G4", "0", "120"}, 32) + Call(486, {"G4", "1", "160"}, 96) + Call(498, {"G4", "13", "140"}, 36) +
          Call(479, {"G4", "0", "200"}, 40) + Call(497, {"G4", "0"}, 44) + Call(501, {"G4"}) + Call(473, {"G4"}, 48) +
          Call(488, {"G4", "0"}) + Call(473, {"G4"}, 52) + Call(481, {"G4"}, 56) + Call(473, {"G4"}, 60) +
          Call(480, {"G4", "0"}, 64) + Call(500, {"G4"}, 68) + Call(495, {"G4", "0"}, 72) +
          Call(478, {"G4", "0", "300"}, 76) + Call(477, {"G4", "0", "400"}, 80) + Call(499, {"G4"}, 84) +
          Call(509, {"G4", "0", "0"}, 88) + Call(511, {"G4", "0"}, 92) + Call(471, {"G4"}));
  EXPECT_EQ(Int(8), qn::kStateOwnTurnOptions);
  EXPECT_TRUE(Word(12) & qn::kOptionReady);
  EXPECT_EQ(qn::OptionKind(Word(16)), qn::kOptionReady);
  EXPECT_EQ(Int(20), 1);
  EXPECT_EQ(Int(100), 13);  // the one ready discard: the red dragon
  EXPECT_EQ(Int(104), -1);
  EXPECT_EQ(Int(24), 1);
  EXPECT_EQ(Word(28), Word(16));
  EXPECT_EQ(Int(32), 1);
  EXPECT_EQ(Int(120), 13);
  EXPECT_EQ(Int(96), 0);  // no second candidate
  EXPECT_EQ(Int(36), 2);  // waits 3s and 6s, as tile words without copy bits
  EXPECT_EQ(Word(140), static_cast<uint32_t>(qn::MakeKind(2, 2) << 4));
  EXPECT_EQ(Word(144), static_cast<uint32_t>(qn::MakeKind(2, 5) << 4));
  EXPECT_EQ(Int(40), 14);
  EXPECT_EQ(Int(44), 0);                         // 14 tiles that do not win
  EXPECT_EQ(Int(48), qn::kStateOwnTurnOptions);  // held and handed back
  EXPECT_EQ(Int(52), qn::kStateReadyDeclared);
  EXPECT_EQ(Int(56), 0);
  EXPECT_EQ(Int(60), qn::kStateReadyDiscard);
  EXPECT_EQ(qn::TileKind(Word(64)), qn::MakeKind(3, 6));
  EXPECT_EQ(Int(68), 1);
  EXPECT_EQ(Int(72), 24000);
  EXPECT_EQ(Int(76), 1);
  EXPECT_EQ(Int(80), 34);
  EXPECT_EQ(Int(84), 0);
  EXPECT_EQ(Int(88), 0);  // no claims on any discard outside their state
  EXPECT_EQ(Int(92), 0);
}

}  // namespace
