// qnMahjongScript on a game of the test's own: polls with hold and replay,
// the event values, candidates and score items with their ranges, the
// decoding of option words, dora indicators and the dead wall, and the
// setup StartGame builds.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "mahjong/mahjong_entry_codes.h"
#include "mahjong/mahjong_game.h"
#include "mahjong/mahjong_script.h"
#include "mahjong/mahjong_states.h"
#include "mahjong/mahjong_tiles.h"
#include "tests/support/mahjong_state_builder.h"

namespace {

// Red fives per suit, in the order of the suit numbers 0 to 2.
constexpr int32_t kRedFives[3] = {1, 2, 1};

// Each test gets its own record, and the script works directly on it, so a test can change the
// game and read the effect through the script or the other way round. The game is declared first
// because the script is constructed from it.
class MahjongScript : public ::testing::Test {
 protected:
  // A fixed seed makes the shuffle, and so every dealt tile, the same on each run.
  void SetUp() override { game.random.Seed(5); }

  // The types belong to players 1 to 3, the points to players 0 to 3. The 0 and the -5 are there
  // to show that such points are not taken over. A failed ASSERT here leaves only this helper, so
  // the calling test would still go on.
  void Start(int players) {
    const int32_t types[3] = {2, 3, 4};
    const int32_t points[4] = {30000, 0, 20000, -5};
    ASSERT_EQ(script.StartGame(players, 2, 1, kRedFives, types, points), 1);
  }

  qnMahjongGame game;
  qnMahjongScript script{game};
};

TEST_F(MahjongScript, StartGameSetsUpTwoOrFourPlayers) {
  Start(3);
  EXPECT_EQ(script.GetPlayerCount(), 4);
  EXPECT_EQ(game.live_setup[qn::kSetupCharacterTypes + 1], 2);
  EXPECT_EQ(game.live_setup[qn::kSetupCharacterTypes + 3], 4);
  EXPECT_EQ(game.points[0], 30000);
  EXPECT_EQ(game.points[1], 25000);  // values of 0 or below keep the default
  EXPECT_EQ(game.points[3], 25000);
  EXPECT_EQ(game.dealer, 1);

  qnMahjongGame two;
  qnMahjongScript other(two);
  const int32_t types[3] = {7, 8, 9};
  // With two players only the first type is read, for player 1. A null points pointer is accepted.
  ASSERT_EQ(other.StartGame(2, 1, 0, kRedFives, types, nullptr), 1);
  EXPECT_EQ(other.GetPlayerCount(), 2);
  EXPECT_EQ(two.live_setup[qn::kSetupCharacterTypes + 1], 7);
  EXPECT_EQ(two.live_setup[qn::kSetupCharacterTypes + 2], 0);  // only players 1 to n-1
}

// The poll that answers the shuffle also carries it out and moves the game on to the dice. The
// poll that answers the dice changes nothing: the game stays there until RollDice gets two valid
// dice, and the dead wall can be read only after that.
TEST_F(MahjongScript, APollAnswersTheShuffleItselfAndTheDiceAreTheScripts) {
  Start(4);
  EXPECT_EQ(script.GetDeadWallTiles(nullptr), 0);  // before the dice
  EXPECT_EQ(script.Poll(), qn::kMahjongCommandShuffle);
  EXPECT_EQ(game.next_state, qn::kMahjongCommandDice);
  EXPECT_EQ(script.Poll(), qn::kMahjongCommandDice);
  EXPECT_EQ(script.GetDeadWallTiles(nullptr), 0);
  // Neither 0 nor 7 is a die value, so the roll is refused and the game goes on waiting for the
  // dice.
  script.RollDice(0, 7);
  EXPECT_EQ(game.next_state, qn::kMahjongCommandDice);
  script.RollDice(3, 4);
  EXPECT_EQ(game.next_state, qn::kStateDealStart);
  int32_t dead[14];
  EXPECT_EQ(script.GetDeadWallTiles(dead), 1);
}

TEST_F(MahjongScript, AHeldEventComesBackOnceWithoutSteppingTheGame) {
  Start(4);
  // The first poll shuffles and the second reports that dice are wanted; only then does the roll
  // lead into the deal.
  script.Poll();
  script.Poll();
  script.RollDice(2, 2);
  while (script.Poll() != qn::kStateDealTurn) {}
  const std::vector<int32_t> dealt = script.event();
  const int32_t count = script.GetEventParamCount();
  EXPECT_EQ(count, 12);  // four tile triples
  script.HoldEvent();
  // The next state and the draw index are noted here because a replayed poll must leave both
  // alone, while a real dealing turn moves the draw index.
  const int32_t next = game.next_state;
  const int32_t live = game.live_draw_index;
  EXPECT_EQ(script.Poll(), qn::kStateDealTurn);
  EXPECT_EQ(script.event(), dealt);
  EXPECT_EQ(game.next_state, next);
  EXPECT_EQ(game.live_draw_index, live);
  EXPECT_EQ(script.Poll(), qn::kStateDealTurn);
  EXPECT_NE(script.event(), dealt);  // the next dealing turn
  EXPECT_NE(game.live_draw_index, live);
  // Parameters are numbered from the value after the event's first one, so 12 parameters mean 13
  // stored values. Indexes outside 0 to count - 1 read as 0.
  EXPECT_EQ(script.GetEventParam(0), script.event()[1]);
  EXPECT_EQ(script.GetEventParam(count - 1), script.event().back());
  EXPECT_EQ(script.GetEventParam(count), 0);
  EXPECT_EQ(script.GetEventParam(-1), 0);
  script.ClearEvent();
  EXPECT_EQ(script.GetEventParamCount(), 0);
}

// Wins whose items the poll of 20050 loads: four concealed triplets (item
// 257, multiple 1) and seven pairs (item 9, 2 han).
TEST_F(MahjongScript, ScoreItemsReadLimitHandsFrom100) {
  struct Case {
    const char* hand;
    int32_t word, item, han;
  } cases[] = {{"111m 999m 111p 99p 11s +9p", 0x10101, 100, 1}, {"1133m 5577p 99s 112z +2z", 0x20009, 9, 2}};
  for (const Case& c : cases) {
    qnMahjongGame table;
    qnMahjongScript probe(table);
    qvrtest::MahjongStateBuilder(4).CurrentPlayer(0).Hand(0, c.hand).Build(table);
    // The triplet hand depends on this: its third 9p is the winning tile, and a triplet completed
    // by another player's discard does not count as concealed.
    table.players[0].self_drawn = 1;
    table.players[0].first_draw_win = 0;  // no first-draw limit hand
    table.players[0].first_turn_win = 0;
    // Setting the state by hand lets a single poll do the scoring without playing a hand up to the
    // win.
    table.next_state = qn::kStateWinScored;
    ASSERT_EQ(probe.Poll(), qn::kStateWinScored);
    const std::vector<int32_t>& items = probe.score_items();
    const auto at = std::find(items.begin(), items.end(), c.word);
    ASSERT_NE(at, items.end()) << c.hand << " " << ::testing::PrintToString(items);
    int32_t item = -1, han = -1;
    EXPECT_EQ(probe.GetScoreItem(static_cast<int32_t>(at - items.begin()), &item, &han), 1);
    EXPECT_EQ(item, c.item) << c.hand;
    EXPECT_EQ(han, c.han) << c.hand;
    EXPECT_EQ(probe.GetScoreItem(static_cast<int32_t>(items.size()), &item, &han), 0);
    EXPECT_EQ(probe.GetScoreItem(-1, &item, &han), 0);
  }
}

// The kind decides how the two indexes of a word are read. A claimed quad stores only its first
// tile, so 5 becomes 5, 6, 7; a concealed quad stores the first of three neighbours and a separate
// fourth, so 2 and 13 become 2, 3, 4, 13. An added quad and a ready declaration use the first
// index alone. Unused places are filled with -1.
TEST(MahjongScriptWords, OptionWordsSplitIntoHandIndexesByKind) {
  struct OptionCase {
    uint32_t word;
    std::vector<int32_t> parts;
  } options[] = {
      {qn::MakeOption(qn::kOptionClaimTriplet, 3, 4), {3, 4, -1, -1}},
      {qn::MakeOption(qn::kOptionClaimRun, 1, 6), {1, 6, -1, -1}},
      {qn::MakeOption(qn::kOptionClaimQuad, 5, 0), {5, 6, 7, -1}},
      {qn::MakeOption(qn::kOptionAddedQuad, 9, 2), {9, -1, -1, -1}},
      {qn::MakeOption(qn::kOptionReady, 12, 0), {12, -1, -1, -1}},
      {qn::MakeOption(qn::kOptionConcealedQuad, 2, 13), {2, 3, 4, 13}},
      {qn::kOptionWinOnDiscard, {-1, -1, -1, -1}},
  };
  for (const OptionCase& c : options) {
    int32_t parts[4];
    qn::DecodeOptionWord(c.word, parts);
    EXPECT_EQ(std::vector<int32_t>(parts, parts + 4), c.parts) << std::hex << c.word;
  }
}

TEST_F(MahjongScript, DoraIndicatorsAreNumberedMinus2To4) {
  qvrtest::MahjongStateBuilder(4).Indicators("3m").Build(game);
  // The range runs past both ends, so that -3, 5 and 6 show the refusal.
  for (int32_t a = -3; a <= 6; ++a) {
    const int32_t upper = script.GetDoraIndicator(a, 0);
    const int32_t lower = script.GetDoraIndicator(a, 1);
    if (a < -2 || a > 4) {
      EXPECT_EQ(upper, -1) << a;
      EXPECT_EQ(lower, -1) << a;
      continue;
    }
    // Indicator a lies on dead-wall stack 4 - a (-1 and -2: stacks 5 and 6).
    const int stack = 4 - a;
    // Indicator 0 is on stack 4, giving draw index (61 + 4) × 2 = 130 for the upper tile and 131
    // for the lower one.
    const uint32_t expected_upper = qn::TileAtDrawIndex(game, (61 + stack) * 2);
    const uint32_t expected_lower = qn::TileAtDrawIndex(game, (61 + stack) * 2 + 1);
    EXPECT_EQ(static_cast<uint32_t>(upper), expected_upper) << a;
    EXPECT_EQ(static_cast<uint32_t>(lower), expected_lower) << a;
  }
  EXPECT_EQ(qn::TileKind(static_cast<uint32_t>(script.GetDoraIndicator(0, 0))), 2);  // the 3m turned over
  EXPECT_EQ(script.GetDoraIndicatorCount(), 1);
}

TEST_F(MahjongScript, CandidatesAndPendingActionsOutOfRange) {
  qvrtest::MahjongStateBuilder(4).Build(game);
  // The sevens show whether a refused call wrote to the array.
  int32_t parts[4] = {7, 7, 7, 7};
  EXPECT_EQ(script.GetCandidate(0), -1);
  EXPECT_EQ(script.DecodeCandidate(0, parts), 0);
  EXPECT_EQ(parts[0], 7);  // untouched
  // The indexes and the low bits are set on purpose: the combined kinds must come out without
  // them.
  game.pending_actions = {qn::MakeOption(qn::kOptionClaimRun, 2, 3, 64), qn::kOptionWinOnDiscard | 2u};
  EXPECT_EQ(script.GetPendingActionKinds(), static_cast<int32_t>(qn::kOptionClaimRun | qn::kOptionWinOnDiscard));
  EXPECT_EQ(script.DecodePendingAction(0, parts), 1);
  EXPECT_EQ(std::vector<int32_t>(parts, parts + 4), (std::vector<int32_t>{2, 3, -1, -1}));
  EXPECT_EQ(script.DecodePendingAction(1, parts), 1);  // a win: nothing to split
  EXPECT_EQ(std::vector<int32_t>(parts, parts + 4), (std::vector<int32_t>{-1, -1, -1, -1}));
  EXPECT_EQ(script.DecodePendingAction(2, parts), 0);
  EXPECT_EQ(script.DecodePendingAction(-1, parts), 0);
}

TEST_F(MahjongScript, SendCommandValuesRefusesANegativeCount) {
  Start(4);
  const int32_t values[2] = {3, 4};
  EXPECT_EQ(script.SendCommandValues(qn::kMahjongCommandShuffle, -1, values), 0);
  EXPECT_EQ(game.next_state, qn::kMahjongCommandShuffle);
  // A count of 0 needs no array, so null is accepted here. This shuffle brings the game to the
  // dice, which the two values then supply.
  EXPECT_EQ(script.SendCommandValues(qn::kMahjongCommandShuffle, 0, nullptr), 1);
  EXPECT_EQ(script.SendCommandValues(qn::kMahjongCommandDice, 2, values), 1);
}

// Player 0 with the any-discard claim armed: the poll of 20066 loads the
// discard positions the claims are on, and the script narrows them to one
// discard, counts them by kind and takes one.
TEST_F(MahjongScript, ClaimsOnAnyDiscardAreNarrowedAndTaken) {
  qvrtest::MahjongStateBuilder(2)
      .CurrentPlayer(0)
      .Hand(0, "55p 123m 456m 789s 19p")
      .Discards(1, "1z 5p 9m")
      .Points(0, 25000)
      .Points(1, 25000)
      .Build(game);
  // Arming this ability is what opens claims on discards other than the latest one, here a 5p with
  // a 9m after it.
  game.players[0].abilities[3].armed = 1;
  game.next_state = qn::kStateBeforeDraw;
  // A discard position is player × 64 + index, here 65.
  const int32_t five_pin = 1 * 64 + 1;  // player 1's second discard
  ASSERT_EQ(script.Poll(), qn::kStateAnyDiscardClaims);
  EXPECT_EQ(script.candidates(), std::vector<int32_t>{five_pin});
  EXPECT_EQ(script.GetCandidate(0), five_pin);
  EXPECT_EQ(script.FilterTurnActionsByTile(0), 1);  // no claim on the first discard: an empty list
  EXPECT_EQ(game.pending_actions.size(), 0u);
  // The filter above has emptied the pending list, yet these counts still find the claims on the
  // 5p, so narrowing to one discard does not lose the others. No run is possible, as the only
  // other pins are 5p, 5p, 1p and 9p. Counting also narrows: afterwards the triplet claim is the
  // only pending action.
  EXPECT_EQ(script.CountTurnActionsForTile(five_pin, static_cast<int32_t>(qn::kOptionClaimRun)), 0);
  EXPECT_EQ(script.CountTurnActionsForTile(five_pin, static_cast<int32_t>(qn::kOptionClaimTriplet)), 1);
  EXPECT_EQ(script.GetPendingActionKinds(), static_cast<int32_t>(qn::kOptionClaimTriplet));
  int32_t parts[4];
  EXPECT_EQ(script.DecodePendingAction(0, parts), 1);
  EXPECT_EQ(std::vector<int32_t>(parts, parts + 2), (std::vector<int32_t>{0, 1}));
  // One action is left, so index 1 is refused, and the refusal does not use up the choice: index 0
  // can still be taken.
  EXPECT_EQ(script.SelectTurnAction(1), 0);
  EXPECT_EQ(script.SelectTurnAction(0), 1);
  EXPECT_EQ(script.Poll(), qn::kStateAnyTripletClaim);
  EXPECT_EQ(script.GetEventParam(0), five_pin);
  EXPECT_EQ(script.Poll(), qn::kStateAnyTripletMade);
  EXPECT_EQ(game.players[0].meld_count, 1);
  // The claimed tile stays in the discard list and only gets a mark, so the positions of later
  // discards do not shift.
  EXPECT_TRUE(game.discards[1].tiles[1] & qn::kTileClaimed);
  EXPECT_TRUE(game.players[0].abilities[3].used);
  // The limit of 8 polls turns a game that never reaches the discard into a failed test instead of
  // an endless loop.
  for (int i = 0; i < 8 && script.Poll() != qn::kStateAwaitDiscard; ++i) {}
  EXPECT_EQ(game.next_state, qn::kStateAwaitDiscard);
  EXPECT_EQ(game.current_player, 0);
}

}  // namespace
