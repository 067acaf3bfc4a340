// The hand's state machine driven through its two entry points on tables
// the tests set up: which state admits which command, the dice, the
// discard, the ready player's automatic discard, quads, draws that find no
// tile, exhaustive draws and which claim on a discard goes first.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <utility>
#include <vector>

#include "mahjong/mahjong_computer_player.h"
#include "mahjong/mahjong_entry.h"
#include "mahjong/mahjong_entry_codes.h"
#include "mahjong/mahjong_game.h"
#include "mahjong/mahjong_state_machine.h"
#include "mahjong/mahjong_states.h"
#include "mahjong/mahjong_table_moves.h"
#include "mahjong/mahjong_tiles.h"
#include "tests/support/mahjong_notation.h"
#include "tests/support/mahjong_scripted_player.h"
#include "tests/support/mahjong_state_builder.h"

namespace {

using Values = std::vector<int32_t>;

// Steps the hand once and returns its event: the state's code first, then that state's values. The
// query's return code is dropped, so a step that yields nothing shows up here as an empty vector.
Values Poll(qnMahjongGame& game) {
  Values event;
  qn::MahjongQuery(game, qn::kMahjongQueryStep, event);
  return event;
}

// The result is the entry point's own: 1 for a command that was admitted, 0 for one that was
// refused.
int Command(qnMahjongGame& game, int32_t code, Values values) { return qn::MahjongCommand(game, code, values); }

// Polls until an event with the code comes (at most `limit` polls).
Values PollUntil(qnMahjongGame& game, int32_t code, int limit = 64) {
  // The limit turns a hand that never gets to the state into a failed expectation instead of an
  // endless loop. Events passed over on the way are dropped, and the matching one is used up: the
  // next Poll goes on from there.
  for (int i = 0; i < limit; ++i) {
    Values event = Poll(game);
    if (!event.empty() && event[0] == code) return event;
  }
  return {};
}

// Finds the index that kMahjongCommandChooseOption takes, looking at player 0's list alone. The
// words are compared by kind, so tile indices inside them do not matter, and the first match wins.
// The -1 for no match is a value that command refuses.
int OptionIndex(const qnMahjongGame& game, uint32_t kind) {
  const std::vector<uint32_t>& options = game.players[0].options;
  for (size_t i = 0; i < options.size(); ++i) {
    if (qn::OptionKind(options[i]) == kind) return static_cast<int>(i);
  }
  return -1;
}

void SetPoints(qnMahjongGame& game, int32_t points) {
  for (int32_t& p : game.points) p = points;
}

// A started game waiting for its first shuffle.
void StartedGame(qnMahjongGame& game, int players) {
  // A fixed seed makes whatever is taken from the game's random source the same on each run.
  game.random.Seed(3);
  qvrtest::MahjongScriptedPlayer player(game);
  // ASSERT_TRUE returns from its own function on failure, which is why this helper is void and
  // hands the game back by reference. The calling test still runs on after such a failure.
  ASSERT_TRUE(player.Start(players, 1));
}

// The vector starts with a 7 so that the test can tell an emptied event from one the query left
// alone.
TEST(MahjongStateMachine, NothingRunsBeforeTheStart) {
  qnMahjongGame game;
  Values event = {7};
  EXPECT_EQ(qn::MahjongQuery(game, qn::kMahjongQueryStep, event), 0);
  EXPECT_TRUE(event.empty());
}

// Walks the opening in its fixed order: shuffle, then dice, then deal. While a command is awaited,
// each poll repeats that command's code and the game stays where it is.
TEST(MahjongStateMachine, APollWaitingForTheDiceChangesNothingAndBadDiceAreRefused) {
  qnMahjongGame game;
  StartedGame(game, 4);
  EXPECT_EQ(Poll(game), Values{qn::kMahjongCommandShuffle});
  EXPECT_EQ(Poll(game), Values{qn::kMahjongCommandShuffle});
  ASSERT_EQ(Command(game, qn::kMahjongCommandShuffle, {}), 1);
  qnMahjongWallSide walls[4];
  // A byte copy of the four wall sides, compared after three polls, catches a poll that builds or
  // reorders the walls again.
  std::memcpy(walls, game.walls, sizeof walls);
  for (int i = 0; i < 3; ++i) EXPECT_EQ(Poll(game), Values{qn::kMahjongCommandDice});
  EXPECT_EQ(std::memcmp(walls, game.walls, sizeof walls), 0);
  EXPECT_EQ(game.next_state, qn::kMahjongCommandDice);
  // The refused throws cover a zero die, a seven in either place, a negative die and a single die.
  // Each must leave the game waiting for the dice, so a caller can simply try again.
  for (const Values& dice : {Values{0, 3}, Values{3, 7}, Values{7, 1}, Values{-1, 2}, Values{4}}) {
    EXPECT_EQ(Command(game, qn::kMahjongCommandDice, dice), 0) << dice[0];
    EXPECT_EQ(game.next_state, qn::kMahjongCommandDice);
  }
  EXPECT_EQ(Command(game, qn::kMahjongCommandShuffle, {}), 0);  // the walls are built already
  // 6 and 1 are the two ends of the valid range. Once admitted they move the next state to the
  // deal, so the same throw sent again is refused by the state and not by its values.
  EXPECT_EQ(Command(game, qn::kMahjongCommandDice, {6, 1}), 1);
  EXPECT_EQ(game.next_state, qn::kStateDealStart);
  EXPECT_EQ(Command(game, qn::kMahjongCommandDice, {6, 1}), 0);
}

TEST(MahjongStateMachine, TheDealGivesThirteenTilesAndTheDealerFourteen) {
  for (int players : {2, 4}) {
    qnMahjongGame game;
    StartedGame(game, players);
    Poll(game);
    Command(game, qn::kMahjongCommandShuffle, {});
    Command(game, qn::kMahjongCommandDice, {2, 5});
    // The first indicator comes after the deal, so stopping at it gives a table with full hands
    // before anyone has discarded.
    ASSERT_FALSE(PollUntil(game, qn::kStateFirstIndicator).empty());
    for (int p = 0; p < players; ++p) EXPECT_EQ(game.players[p].hand_count, p == game.dealer ? 14 : 13) << p;
    // Thirteen tiles a player and one more for the dealer leave the wall: 122 - 52 - 1 = 69 with
    // four players, 61 - 26 - 1 = 34 with two.
    EXPECT_EQ(game.tiles_left, (players == 2 ? 61 : 122) - 13 * players - 1);
    EXPECT_EQ(game.dora_indicators, 1);
  }
}

// One row of the admission table: the state the game waits in, the command
// and its values, and whether it is admitted.
struct Admission {
  // The state that has just run; rows that wait for the shuffle or the dice have 0 here.
  int32_t running;
  // The state the next poll would run. Admission can hang on both fields: a discard is taken while
  // kStateOwnTurnOptions is next after kStateAfterDraw, but not once that state has run and
  // kStateBeforeDiscardChoice is next.
  int32_t next;
  int32_t code;
  Values values;
  int expected;
};

// Builds a new game for each row, so an admitted command cannot change what a later row meets.
// Rows with a good state and bad values stand beside rows with good values and a bad state, to
// show that both are checked.
TEST(MahjongStateMachine, EachCommandIsAdmittedOnlyInItsStates) {
  // The values sit at the edges of what the table below offers. With 14 tiles in hand, discard
  // index 13 is the last and 14 is one too far, while -1 is admitted as well. With four players,
  // seat 4 is refused, and three point changes in place of four are refused too.
  const Admission table[] = {
      {0, qn::kMahjongCommandShuffle, qn::kMahjongCommandShuffle, {}, 1},
      {0, qn::kMahjongCommandDice, qn::kMahjongCommandShuffle, {}, 0},
      {qn::kStateAwaitDiscard, qn::kStateAwaitDiscard, qn::kMahjongCommandShuffle, {}, 0},
      {0, qn::kMahjongCommandDice, qn::kMahjongCommandDice, {1, 6}, 1},
      {0, qn::kMahjongCommandShuffle, qn::kMahjongCommandDice, {1, 6}, 0},
      {qn::kStateDealStart, qn::kStateComputerArrangements, qn::kMahjongCommandArrangeDeal, {2, 1, 3}, 1},
      {qn::kStateComputerArrangements, qn::kStateDealerFirst, qn::kMahjongCommandArrangeDeal, {2, 1, 3}, 0},
      {qn::kStateAfterDraw, qn::kStateOwnTurnOptions, qn::kMahjongCommandDiscard, {0}, 1},
      {qn::kStateAwaitDiscard, qn::kStateAwaitDiscard, qn::kMahjongCommandDiscard, {13}, 1},
      {qn::kStateAwaitDiscard, qn::kStateAwaitDiscard, qn::kMahjongCommandDiscard, {-1}, 1},
      {qn::kStateAwaitDiscard, qn::kStateAwaitDiscard, qn::kMahjongCommandDiscard, {14}, 0},
      {qn::kStateOwnTurnOptions, qn::kStateBeforeDiscardChoice, qn::kMahjongCommandDiscard, {0}, 0},
      {qn::kStateOwnTurnOptions, qn::kStateBeforeDiscardChoice, qn::kMahjongCommandChooseOption, {0}, 1},
      {qn::kStateOwnTurnOptions, qn::kStateBeforeDiscardChoice, qn::kMahjongCommandChooseOption, {1}, 0},
      {qn::kStateOwnTurnOptions, qn::kStateBeforeDiscardChoice, qn::kMahjongCommandChooseOption, {-1}, 0},
      {qn::kStateAwaitDiscard, qn::kStateAwaitDiscard, qn::kMahjongCommandChooseOption, {0}, 0},
      {qn::kStateOwnTurnOptions, qn::kStateBeforeDiscardChoice, qn::kMahjongCommandFilterOptions, {0, 0x20000000}, 1},
      {qn::kStateOwnTurnOptions, qn::kStateBeforeDiscardChoice, qn::kMahjongCommandFilterOptions, {0, 0xffff}, 0},
      {qn::kStateOwnTurnOptions, qn::kStateBeforeDiscardChoice, qn::kMahjongCommandFilterOptions, {-1, 0x20000000}, 0},
      {qn::kStateOwnTurnOptions, qn::kStateBeforeDiscardChoice, qn::kMahjongCommandFilterOptions, {4, 0x20000000}, 0},
      {qn::kStateAwaitDiscard, qn::kStateAwaitDiscard, qn::kMahjongCommandFilterOptions, {0, 0x20000000}, 0},
      {qn::kStateWinPayments, qn::kStateWinPaid, qn::kMahjongCommandSetPointChanges, {1, 2, 3, -6}, 1},
      {qn::kStateRepeatPayments, qn::kStateRepeatPaid, qn::kMahjongCommandSetPointChanges, {1, 2, 3, -6}, 1},
      {qn::kStateDepositPayments, qn::kStateDepositsPaid, qn::kMahjongCommandSetPointChanges, {1, 2, 3, -6}, 1},
      {qn::kStateDrawPayments, qn::kStateDrawPaid, qn::kMahjongCommandSetPointChanges, {1, 2, 3, -6}, 1},
      {qn::kStateWinPayments, qn::kStateWinPaid, qn::kMahjongCommandSetPointChanges, {1, 2, 3}, 0},
      {qn::kStateWinPaid, qn::kStateRepeatPayments, qn::kMahjongCommandSetPointChanges, {1, 2, 3, -6}, 0},
      {qn::kStateAwaitDiscard, qn::kStateAwaitDiscard, qn::kMahjongCommandArmAbility, {2, 4}, 1},
      {qn::kStateAwaitDiscard, qn::kStateAwaitDiscard, qn::kMahjongCommandArmAbility, {4}, 1},
      {qn::kStateAwaitDiscard, qn::kStateAwaitDiscard, qn::kMahjongCommandArmAbility, {-1, 4}, 0},
      {qn::kStateAwaitDiscard, qn::kStateAwaitDiscard, qn::kMahjongCommandArmAbility, {4, 4}, 0},
      {qn::kStateAwaitDiscard, qn::kStateAwaitDiscard, qn::kMahjongCommandArmAbility, {1, 8}, 0},
      {qn::kStateAwaitDiscard, qn::kStateAwaitDiscard, qn::kMahjongCommandDisarmAbilities, {3}, 1},
      {qn::kStateAwaitDiscard, qn::kStateAwaitDiscard, qn::kMahjongCommandDisarmAbilities, {}, 1},
      {qn::kStateAwaitDiscard, qn::kStateAwaitDiscard, qn::kMahjongCommandDisarmAbilities, {-1}, 0},
      {qn::kStateAnyDiscardClaims, qn::kStateTurnStart, qn::kMahjongCommandSelectTurnAction, {0}, 1},
      {qn::kStateAnyDiscardClaims, qn::kStateTurnStart, qn::kMahjongCommandSelectTurnAction, {1}, 0},
      {qn::kStateAwaitDiscard, qn::kStateAwaitDiscard, qn::kMahjongCommandSelectTurnAction, {0}, 0},
      {qn::kStateAnyDiscardClaims, qn::kStateTurnStart, qn::kMahjongCommandFindClaims, {0, 0x10000}, 1},
      {qn::kStateAnyDiscardClaims, qn::kStateTurnStart, qn::kMahjongCommandFindClaims, {-1, 0x10000}, 0},
      {qn::kStateAwaitDiscard, qn::kStateAwaitDiscard, qn::kMahjongCommandFindClaims, {0, 0x10000}, 0},
      {qn::kStateAnyDiscardClaims, qn::kStateTurnStart, qn::kMahjongCommandFindClaimsOnDiscard, {0, 64}, 1},
      {qn::kStateAnyDiscardClaims, qn::kStateTurnStart, qn::kMahjongCommandFindClaimsOnDiscard, {0, 64, 0x10000}, 1},
      {qn::kStateAnyDiscardClaims, qn::kStateTurnStart, qn::kMahjongCommandFindClaimsOnDiscard, {-1, 64}, 0},
      {qn::kStateAnyDiscardClaims, qn::kStateTurnStart, qn::kMahjongCommandFindClaimsOnDiscard, {4, 64}, 0},
      {qn::kStateAwaitDiscard, qn::kStateAwaitDiscard, qn::kMahjongCommandFindClaimsOnDiscard, {0, 64}, 0},
  };
  for (const Admission& row : table) {
    qnMahjongGame game;
    // Player 0's turn with a self-drawn win on offer, one pending claim, and
    // a discard of player 1 that player 0 could take as a triplet.
    qvrtest::MahjongStateBuilder(4)
        .CurrentPlayer(0)
        .Hand(0, "123m 456m 789m 11p 99s +9s")
        .Discards(1, "1p")
        .Build(game);
    // With one option in the list, index 0 can be chosen and index 1 is out of range.
    game.players[0].options = {qn::kOptionSelfDrawnWin};
    game.players[0].unfiltered_options = game.players[0].options;
    // One entry again, so turn action 0 exists and 1 does not. Indices 9 and 10 are the two 1p of
    // player 0's hand, which follow the nine characters.
    game.pending_actions = {qn::MakeOption(qn::kOptionClaimTriplet, 9, 10, 64)};
    game.running_state = row.running;
    game.next_state = row.next;
    // The stack gets an entry so that a refused command which pushes or pops a state would be
    // noticed.
    game.state_stack = {qn::kStateTurnEnd};
    const std::vector<int32_t> stack_before = game.state_stack;
    EXPECT_EQ(Command(game, row.code, row.values), row.expected)
        << "command " << row.code << " running " << row.running << " next " << row.next;
    // For admitted rows the return value is the whole check; what the commands then do is left to
    // the other tests.
    if (row.expected == 0) {
      EXPECT_EQ(game.next_state, row.next) << "a refused command changes nothing: " << row.code;
      EXPECT_EQ(game.state_stack, stack_before);
    }
  }
}

// Player 0 holding 14 tiles on the own turn: the table of the tests below.
void OwnTurn(qnMahjongGame& game, const char* hand, int32_t next = qn::kStateOwnTurnOptions) {
  // The default next state makes the first poll work out player 0's options. Tests that start past
  // that point pass their own state.
  qvrtest::MahjongStateBuilder(4).CurrentPlayer(0).Hand(0, hand).Build(game);
  SetPoints(game, 25000);
  game.next_state = next;
}

// Follows one discard from refusal to the river. The same command is refused before the choice is
// reached and admitted once kStateAwaitDiscard has been polled, and that state repeats until a
// discard arrives.
TEST(MahjongStateMachine, TheDiscardIsAdmittedOnlyOnceThePollReachedTheChoice) {
  qnMahjongGame game;
  OwnTurn(game, "123m 456m 789m 1p 5p 9p 1z +7z", qn::kStateBeforeDiscardChoice);
  EXPECT_EQ(Command(game, qn::kMahjongCommandDiscard, {0}), 0);
  EXPECT_EQ(Poll(game), Values{qn::kStateBeforeDiscardChoice});
  EXPECT_EQ(Poll(game), Values{qn::kStateAwaitDiscard});
  EXPECT_EQ(Poll(game), Values{qn::kStateAwaitDiscard});  // it waits
  // Index 12 is the 1z: the characters fill 0 to 8, the three circles 9 to 11, and the drawn 7z
  // lies at 13.
  EXPECT_EQ(Command(game, qn::kMahjongCommandDiscard, {12}), 1);
  EXPECT_EQ(Poll(game), Values{qn::kStateBeforeDiscard});
  const Values discard = Poll(game);
  // The event holds the code, the tile, the place it left and the place it went to.
  ASSERT_EQ(discard.size(), 4u);
  EXPECT_EQ(discard[0], qn::kStateDiscard);
  // Kinds are compared because the notation names a kind and not which of its four copies was
  // dealt.
  EXPECT_EQ(qn::TileKind(static_cast<uint32_t>(discard[1])), qn::MakeKind(3, 0));  // the east wind at index 12
  EXPECT_EQ(discard[2], static_cast<int32_t>(qn::MakeLocation(qn::TileArea::kHand, 0, 12)));
  // Index 0 is the first slot of player 0's discards, which were empty until now.
  EXPECT_EQ(discard[3], static_cast<int32_t>(qn::MakeLocation(qn::TileArea::kDiscards, 0, 0)));
  EXPECT_EQ(game.players[0].hand_count, 13);
  EXPECT_EQ(game.discards[0].count, 1);
}

// Uses the same hand as the test before, with no discard command sent. The ready mark alone sends
// the hand through kStateReadyAutoDiscard where it would otherwise wait.
TEST(MahjongStateMachine, AReadyPlayerDiscardsTheDrawnTileWithoutWaiting) {
  qnMahjongGame game;
  OwnTurn(game, "123m 456m 789m 1p 5p 9p 1z +7z", qn::kStateBeforeDiscardChoice);
  // The mark is set directly, without a declaration, so no deposit is paid here.
  game.players[0].ready = 1;
  EXPECT_EQ(Poll(game), Values{qn::kStateBeforeDiscardChoice});
  EXPECT_EQ(Poll(game), Values{qn::kStateReadyAutoDiscard});
  EXPECT_EQ(Poll(game), Values{qn::kStateBeforeDiscard});
  const Values discard = Poll(game);
  ASSERT_EQ(discard.size(), 4u);
  EXPECT_EQ(qn::TileKind(static_cast<uint32_t>(discard[1])), qn::MakeKind(3, 6));  // the drawn red dragon
}

// Letting the 7z go leaves three runs, the 11p pair and 45s, which waits on 3s and 6s; that is why
// the ready option is offered.
TEST(MahjongStateMachine, AReadyDeclarationPutsTheDepositOnTheTable) {
  qnMahjongGame game;
  OwnTurn(game, "123m 456m 789m 11p 45s +7z");
  const Values options = Poll(game);
  ASSERT_GE(options.size(), 2u);
  EXPECT_EQ(options[0], qn::kStateOwnTurnOptions);
  // The second value of the event is a mask of the option kinds on offer, so a single bit of it is
  // tested. The index to choose has to come from the player's option list.
  EXPECT_TRUE(options[1] & static_cast<int32_t>(qn::kOptionReady));
  const int ready = OptionIndex(game, qn::kOptionReady);
  ASSERT_GE(ready, 0);
  ASSERT_EQ(Command(game, qn::kMahjongCommandChooseOption, {ready}), 1);
  EXPECT_EQ(Poll(game), Values{qn::kStateReadyDeclared});
  const Values discard = Poll(game);
  EXPECT_EQ(discard[0], qn::kStateReadyDiscard);
  // The deposit is 1000 points: 25000 becomes 24000, and the count of deposits goes from 0 to 1.
  EXPECT_EQ(game.points[0], 24000);
  EXPECT_EQ(game.deposits, 1);
  EXPECT_TRUE(game.players[0].ready);
  EXPECT_TRUE(game.players[0].one_shot);
}

// A concealed quad of player 0 when `quads` quads by the players of `mask`
// are already on the table; the event that follows the quad.
Values QuadAfter(int quads, int mask) {
  qnMahjongGame game;
  OwnTurn(game, "1111m 234p 567s 99s 1z +2z");
  // The earlier quads exist as a count and a mask of their owners, with no melds laid for them.
  // That is why player 0 has one meld afterwards, whatever count was passed in.
  game.quad_count = quads;
  game.quad_player_mask = mask;
  // This poll fills in the options; the search for the quad reads them.
  Poll(game);
  const int quad = OptionIndex(game, qn::kOptionConcealedQuad);
  // EXPECT is used because ASSERT does not compile in a function that returns a value.
  EXPECT_GE(quad, 0);
  EXPECT_EQ(Command(game, qn::kMahjongCommandChooseOption, {quad}), 1);
  EXPECT_EQ(Poll(game), (Values{qn::kStateConcealedQuad, 0}));
  const Values laid = Poll(game);
  EXPECT_EQ(laid[0], qn::kStateConcealedQuadMade);
  // The code and three values for each of the four tiles: 1 + 4 * 3 = 13.
  EXPECT_EQ(laid.size(), 13u);  // four tile triples
  EXPECT_EQ(game.players[0].meld_count, 1);
  return Poll(game);
}

TEST(MahjongStateMachine, TheFifthQuadEndsTheHandButFourByOnePlayerDoNot) {
  // Mask 0b0110 gives the four earlier quads to players 1 and 2, so player 0's is the fifth and
  // the hand is aborted at once.
  EXPECT_EQ(QuadAfter(4, 0b0110), (Values{qn::kStateAbortiveDraw, qn::kAbortFifthQuad}));
  // Three earlier quads by player 0 and this one make four by the same player, and play goes on
  // with player 0.
  EXPECT_EQ(QuadAfter(3, 0b0001), (Values{qn::kStatePlayerMoved, 0}));
}

TEST(MahjongStateMachine, FourQuadsBySeveralPlayersEndTheHandAfterTheDiscard) {
  for (const auto& [mask, expected] :
       {std::pair{0b0001, qn::kStateTurnEnd}, std::pair{0b0010, qn::kStateAbortiveDraw}}) {
    qnMahjongGame game;
    OwnTurn(game, "123m 456m 789m 1p 5p 9p 1z +7z", qn::kStateTurnEnd);
    game.quad_count = 4;
    // Player 0's bit is set in both rows: 0b0001 stays one owner, while 0b0010 becomes 0b0011, two
    // owners, and that ends the hand.
    game.quad_player_mask = mask | 1;
    // The quads are judged at the end of the turn, once the claims on the discard are over, so the
    // game is placed just after kStateClaimsDone.
    game.running_state = qn::kStateClaimsDone;
    const Values event = Poll(game);
    EXPECT_EQ(event[0], qn::kStateTurnEnd);
    // The turn end reports the same event in both rows; the state it leaves as next shows which
    // way it went.
    EXPECT_EQ(game.next_state, expected == qn::kStateTurnEnd ? qn::kStateBeforeDraw : qn::kStateAbortiveDraw);
    if (expected == qn::kStateAbortiveDraw) {
      EXPECT_EQ(Poll(game), (Values{qn::kStateAbortiveDraw, 3}));
    }
  }
}

// Follows a hand from its last turn to the next shuffle. Seat 0 waits on 3s and 6s, seat 2 on 1s
// and 4s, and seats 1 and 3 are far from ready.
TEST(MahjongStateMachine, AnExhaustiveDrawListsTheReadyPlayersAndPaysThem) {
  qnMahjongGame game;
  qvrtest::MahjongStateBuilder(4)
      .Dealer(1)
      .CurrentPlayer(3)
      .TilesLeft(0)
      .Hand(0, "123m 456m 789m 11p 45s")
      .Hand(1, "159m 159p 159s 1234z")
      .Hand(2, "123p 456p 789p 11s 2s 3s")
      .Hand(3, "1357m 2468p 1357s 7z")
      .Build(game);
  SetPoints(game, 25000);
  game.next_state = qn::kStateTurnEnd;
  EXPECT_EQ(Poll(game), Values{qn::kStateTurnEnd});
  // One value for each seat follows the code: -1 marks a ready seat, 0 one that is not.
  EXPECT_EQ(Poll(game), (Values{qn::kStateExhaustiveDraw, -1, 0, -1, 0}));
  EXPECT_EQ(game.draw_ready_count, 2);
  EXPECT_EQ(Poll(game), Values{qn::kStatePop});
  // The two seats that are not ready pay 1500 each, and the two ready seats get 1500 each, so the
  // changes add up to zero.
  EXPECT_EQ(Poll(game), (Values{qn::kStateDrawPayments, 1500, -1500, 1500, -1500}));
  // Each seat has a pair here, its points before the payment and then its change. Seat 0's 25000
  // and 1500 become the 26500 checked next.
  EXPECT_EQ(Poll(game), (Values{qn::kStateDrawPaid, 25000, 1500, 25000, -1500, 25000, 1500, 25000, -1500}));
  EXPECT_EQ(game.points[0], 26500);
  EXPECT_EQ(Poll(game), Values{qn::kStateHandEnd});
  EXPECT_EQ(Poll(game), Values{qn::kStateNextHand});
  EXPECT_EQ(game.dealer, 2);  // the dealer was not ready: the deal passes
  EXPECT_EQ(game.next_state, qn::kMahjongCommandShuffle);
}

// The count claims one tile is left while the walls have none to give. The draw has to end the
// hand and must add nothing to player 2's thirteen tiles.
TEST(MahjongStateMachine, ADrawThatFindsEveryTileTakenEndsTheHandInsteadOfSearching) {
  qnMahjongGame game;
  qvrtest::MahjongStateBuilder(4).CurrentPlayer(2).TilesLeft(1).Hand(2, "123m 456m 789m 11p 45s").Build(game);
  for (qnMahjongWallSide& side : game.walls) {
    // The mark is added with OR, so the face and any other marks of the tile word stay as they
    // were.
    for (uint32_t& tile : side.tiles) tile |= qn::kTileTaken;
  }
  game.next_state = qn::kStateDraw;
  const Values event = Poll(game);
  ASSERT_FALSE(event.empty());
  EXPECT_EQ(event[0], qn::kStateExhaustiveDraw);
  EXPECT_EQ(game.players[2].hand_count, 13);
}

// Player 1 discards 5p: player 0 may claim it as a triplet, player 2 (a
// computer player) wins on it, player 3 may claim nothing.
void ClaimTable(qnMahjongGame& game) {
  // Player 0 holds the 55p for the triplet. Player 2 has three runs, the 11z pair and 46p, which
  // the 5p completes.
  qvrtest::MahjongStateBuilder(4)
      .CurrentPlayer(1)
      .Hand(0, "55p 123m 456m 789s 19p")
      .Hand(1, "1239m 1239s 19p 123z +5p")
      .Hand(2, "123m 456m 789m 46p 11z")
      .Hand(3, "1357m 2468s 1357s 7z")
      .Build(game);
  SetPoints(game, 25000);
  // Index 13 is the drawn 5p, the last of player 1's fourteen tiles.
  game.chosen_discard = 13;
  // Starting here skips player 1's draw and choice, so the discard is the one set above and not
  // the computer player's own pick.
  game.next_state = qn::kStateBeforeDiscard;
}

TEST(MahjongStateMachine, Player0sClaimReplacesTheComputersPendingWin) {
  qnMahjongGame game;
  ClaimTable(game);
  // By the time player 0 is offered the claim, the computer players' claims have been weighed and
  // the win is already pending.
  const Values offer = PollUntil(game, qn::kStateClaimsOnDiscard);
  ASSERT_FALSE(offer.empty());
  EXPECT_TRUE(offer[1] & static_cast<int32_t>(qn::kOptionClaimTriplet));
  ASSERT_EQ(game.pending_actions.size(), 1u);
  // A pending win is its kind with the winner's seat in the low bits, here seat 2.
  EXPECT_EQ(game.pending_actions[0], qn::kOptionWinOnDiscard | 2u);
  const int triplet = OptionIndex(game, qn::kOptionClaimTriplet);
  ASSERT_GE(triplet, 0);
  ASSERT_EQ(Command(game, qn::kMahjongCommandChooseOption, {triplet}), 1);
  // Choosing the triplet replaces the pending win and does not queue behind it, so there is still
  // one entry.
  ASSERT_EQ(game.pending_actions.size(), 1u);
  EXPECT_EQ(qn::OptionKind(game.pending_actions[0]), qn::kOptionClaimTriplet);
  EXPECT_EQ(Poll(game), (Values{qn::kStateTripletClaim, 0}));
  EXPECT_EQ(Poll(game)[0], qn::kStateTripletMade);
  EXPECT_EQ(game.players[0].meld_count, 1);
  EXPECT_EQ(game.current_player, 0);
  EXPECT_EQ(game.players[2].hand_count, 13) << "the computer's win is not taken";
  EXPECT_FALSE(PollUntil(game, qn::kStateAwaitDiscard).empty());
  // No points moved to player 2 on the way to player 0's discard, so the win was not paid out
  // either.
  EXPECT_EQ(game.point_changes[2], 0);
}

// These states name the claimer before any tiles move; the states that lay the meld, such as
// kStateTripletMade, are left out.
bool IsClaimState(int32_t code) {
  return code == qn::kStateWinOnDiscard || code == qn::kStateTripletClaim || code == qn::kStateQuadClaim ||
         code == qn::kStateRunClaim;
}

// Polls until a claim on the discard is made (at most 16 polls): its event,
// the state and the claimer.
Values PollUntilClaim(qnMahjongGame& game) {
  for (int i = 0; i < 16; ++i) {
    Values event = Poll(game);
    if (!event.empty() && IsClaimState(event[0])) return event;
  }
  return {};
}

// The discarder's last hand tile is discarded; the others' hands decide who
// may claim it. Seat 0 is the script's: it claims only when told to.
TEST(MahjongStateMachine, AClaimOnADiscardGoesByKindThenByTheSeatNearestAfterTheDiscarder) {
  // A row passes only if both the winning claim and the list of competing claims match. In the
  // quad row, seat 2 could make a run with 46p and seat 3 a quad with 555p, so seat 3 has to win
  // by kind and not for want of a rival.
  struct Case {
    const char* what;
    int discarder;
    // Listed by seat. The discarder's hand has fourteen tiles and no meld, so its drawn tile is at
    // index 13.
    const char* hands[4];
    std::vector<std::pair<int, uint32_t>> claims;  // what the computer players claim: seat, kind
    uint32_t player0_takes = 0;                    // the kind player 0 chooses, 0: none
    int character_of_3 = 0;
    Values expected;
  } cases[] = {
      {"a farther seat's win goes before the nearer seat's dragon triplet",
       1,
       {"1357m 2468s 1357s 1z", "1239m 1239s 19p 123z +7z", "[555s<] 77z 123p 456p 19s", "123m 456m 789m 111p 7z"},
       {{2, qn::kOptionClaimTriplet}, {3, qn::kOptionWinOnDiscard}},
       0,
       0,
       {qn::kStateWinOnDiscard, 3}},
      {"a farther seat's win goes before the next seat's run",
       1,
       {"1357m 2468s 1357s 1z", "1239m 1239s 19p 123z +5p", "[555s<] 46p 123m 789m 19s", "123m 456m 789m 46p 11z"},
       {{2, qn::kOptionClaimRun}, {3, qn::kOptionWinOnDiscard}},
       0,
       0,
       {qn::kStateWinOnDiscard, 3}},
      {"of two wins the seat nearest after the discarder",
       1,
       {"1357m 2468s 1357s 1z", "1239m 1239s 19p 123z +5p", "123m 456m 789m 46p 11z", "123m 456m 789m 46p 22z"},
       {{2, qn::kOptionWinOnDiscard}, {3, qn::kOptionWinOnDiscard}},
       0,
       0,
       {qn::kStateWinOnDiscard, 2}},
      {"of two wins the nearest, counted on past seat 0",
       3,
       {"1357m 2468s 1357s 1z", "123m 456m 789m 46p 11z", "123m 456m 789m 46p 22z", "1239m 1239s 19p 123z +5p"},
       {{1, qn::kOptionWinOnDiscard}, {2, qn::kOptionWinOnDiscard}},
       0,
       0,
       {qn::kStateWinOnDiscard, 1}},
      {"a farther seat's quad goes before the next seat's run",
       1,
       {"1357m 2468s 1357s 1z", "1239m 1239s 19p 123z +5p", "[555s<] 46p 123m 789m 19s", "[111z<] 555p 1357m 246s"},
       {{2, qn::kOptionClaimRun}, {3, qn::kOptionClaimQuad}},
       0,
       0,
       {qn::kStateQuadClaim, 3}},
      {"a farther seat's triplet goes before the next seat's run",
       1,
       {"1357m 2468s 1357s 1z", "1239m 1239s 19p 123z +5p", "[555s<] 46p 123m 789m 19s", "[111z<] 55p 1357m 2468s"},
       {{2, qn::kOptionClaimRun}, {3, qn::kOptionClaimTriplet}},
       0,
       14,  // a character that claims suited triplets
       {qn::kStateTripletClaim, 3}},
      {"player 0 passing leaves the computers' win",
       1,
       {"55p 123m 456m 789s 19p", "1239m 1239s 19p 123z +5p", "123m 456m 789m 46p 11z", "1357m 2468s 1357s 7z"},
       {{2, qn::kOptionWinOnDiscard}},
       0,
       0,
       {qn::kStateWinOnDiscard, 2}},
      {"player 0's triplet replaces a computer's win",
       1,
       {"55p 123m 456m 789s 19p", "1239m 1239s 19p 123z +5p", "123m 456m 789m 46p 11z", "1357m 2468s 1357s 7z"},
       {{2, qn::kOptionWinOnDiscard}},
       qn::kOptionClaimTriplet,
       0,
       {qn::kStateTripletClaim, 0}},
      {"player 0's run replaces a computer's win",
       3,
       {"46p 123m 456m 789s 19p", "123m 456m 789m 46p 11z", "1357m 2468s 1357s 7z", "1239m 1239s 19p 123z +5p"},
       {{1, qn::kOptionWinOnDiscard}},
       qn::kOptionClaimRun,
       0,
       {qn::kStateRunClaim, 0}},
  };
  for (const Case& c : cases) {
    // Puts the row's description into each failure message, since the checks are shared by the
    // rows.
    SCOPED_TRACE(c.what);
    qnMahjongGame game;
    qvrtest::MahjongStateBuilder builder(4);
    builder.CurrentPlayer(c.discarder);
    for (int player = 0; player < 4; ++player) builder.Hand(player, c.hands[player]);
    builder.Build(game);
    // Written after the build and for each row, 0 included, so seat 3's character comes from the
    // row.
    game.live_setup[qn::kSetupCharacterTypes + 3] = c.character_of_3;
    SetPoints(game, 25000);
    game.chosen_discard = 13;
    game.next_state = qn::kStateBeforeDiscard;
    // When player 0 takes nothing, no command is sent: polling on past the offer is what counts as
    // passing.
    if (c.player0_takes != 0) {
      ASSERT_FALSE(PollUntil(game, qn::kStateClaimsOnDiscard).empty());
      const int option = OptionIndex(game, c.player0_takes);
      ASSERT_GE(option, 0);
      ASSERT_EQ(Command(game, qn::kMahjongCommandChooseOption, {option}), 1);
    }
    EXPECT_EQ(PollUntilClaim(game), c.expected);
    // The claims that were weighed: each computer player still holds the
    // options it had on the discard.
    const qnMahjongDiscards& discards = game.discards[c.discarder];
    // The maximum keeps the index at 0 if the discarder's count is zero, where count - 1 would be
    // -1. The face is taken because a claimed discard carries a mark in its word.
    const uint32_t tile = qn::TileFace(discards.tiles[std::max(discards.count - 1, 0)]);
    std::vector<std::pair<int, uint32_t>> claims;
    for (int seat = 1; seat < 4; ++seat) {
      // ChooseClaim gives 0 for a seat that claims nothing. The seats are asked in rising order,
      // so a row must list its claims by seat and not by rank.
      if (const uint32_t claim = qn::ChooseClaim(game, seat, tile)) claims.emplace_back(seat, qn::OptionKind(claim));
    }
    EXPECT_EQ(claims, c.claims);
  }
}

// Player 2's hand is the one that differs from ClaimTable: it can no longer win on the 5p. The
// chosen discard and the state to start from are not set here; ClaimTable is what writes them.
TEST(MahjongStateMachine, Player0sTripletIsBuiltWhenNoWinIsPending) {
  qnMahjongGame game;
  ClaimTable(game);
  qvrtest::MahjongStateBuilder(4)
      .CurrentPlayer(1)
      .Hand(0, "55p 123m 456m 789s 19p")
      .Hand(1, "1239m 1239s 19p 123z +5p")
      .Hand(2, "1357m 2468s 1357s 7z")
      .Hand(3, "1357m 2468s 1357s 7z")
      .Build(game);
  SetPoints(game, 25000);
  ASSERT_FALSE(PollUntil(game, qn::kStateClaimsOnDiscard).empty());
  EXPECT_TRUE(game.pending_actions.empty());
  ASSERT_EQ(Command(game, qn::kMahjongCommandChooseOption, {OptionIndex(game, qn::kOptionClaimTriplet)}), 1);
  EXPECT_EQ(Poll(game), (Values{qn::kStateTripletClaim, 0}));
  const Values meld = Poll(game);
  EXPECT_EQ(meld[0], qn::kStateTripletMade);
  // The code and three values for each of the three tiles: 1 + 3 * 3 = 10.
  EXPECT_EQ(meld.size(), 10u);
  EXPECT_EQ(game.players[0].meld_count, 1);
  // Claimed from the player on the right: the claimed tile lies in slot 2.
  EXPECT_EQ(game.players[0].melds[0].kind, qn::kOptionClaimTriplet + 2);
  // The claimed tile stays in player 1's discards and is marked there, so its slot is not closed
  // up.
  EXPECT_TRUE(game.discards[1].tiles[0] & qn::kTileClaimed);
  EXPECT_EQ(game.current_player, 0);
  // After the claim player 0 discards, and the turn passes on from there.
  EXPECT_FALSE(PollUntil(game, qn::kStateAwaitDiscard).empty());
  // States pushed while the claim was being handled have been popped again by the time player 0 is
  // asked for a discard.
  EXPECT_EQ(game.state_stack, std::vector<int32_t>{});
}

// Player 1 (a computer player) adds its drawn 8p to its claimed triplet;
// player 2 waits on 8p and robs the quad.
void RobbingTable(qnMahjongGame& game) {
  // Player 2 has three runs, the 11z pair and 79p, so the fourth 8p completes the hand. The other
  // three 8p lie in player 1's triplet.
  qvrtest::MahjongStateBuilder(4)
      .CurrentPlayer(1)
      .Hand(0, "1357m 2468s 1357s 7z")
      .Hand(1, "[888p<] 1239m 19s 1234z +8p")
      .Hand(2, "123m 456m 789m 79p 11z")
      .Hand(3, "1357m 2468s 1357s 7z")
      .Flag(2, &qnMahjongPlayer::first_turn_win, 0)
      .Build(game);
  SetPoints(game, 25000);
  // The 8p is already in player 1's hand, so the walls have no say in which tile makes the quad.
  game.next_state = qn::kStateAfterDraw;
}

TEST(MahjongStateMachine, TheRobbedTileLeavesTheQuadForTheWinnersHand) {
  qnMahjongGame game;
  RobbingTable(game);
  const Values added = PollUntil(game, qn::kStateAddedQuadMade);
  ASSERT_EQ(added.size(), 4u);
  // The face identifies this very copy, so the same tile can be followed from the quad into the
  // winner's hand.
  const uint32_t robbed = qn::TileFace(static_cast<uint32_t>(added[1]));
  EXPECT_EQ(game.players[1].melds[0].count, 4);
  const Values taken = PollUntil(game, qn::kStateWinOnDiscardTaken);
  ASSERT_EQ(taken.size(), 4u);
  EXPECT_EQ(qn::TileFace(static_cast<uint32_t>(taken[1])), robbed);
  // The win takes the tile from player 1's meld and not from a discard: meld 0, slot 3, the place
  // of the added fourth tile.
  EXPECT_EQ(taken[2], static_cast<int32_t>(qn::MakeLocation(qn::TileArea::kMeld, 1, 3)));
  EXPECT_EQ(Poll(game), (Values{qn::kStateWin, 2, 1}));

  // The quad is the claimed triplet again, claimed tile's slot kept.
  Values meld = {1, 0};
  // The vector carries the question in and the answer out: seat and meld number go in, the tiles
  // come back. It has to be filled again before the next query.
  ASSERT_EQ(qn::MahjongQuery(game, qn::kMahjongQueryMeldTiles, meld), 1);
  EXPECT_EQ(meld.size(), 3u);
  meld = {1, 0};
  ASSERT_EQ(qn::MahjongQuery(game, qn::kMahjongQueryMeldKind, meld), 1);
  EXPECT_EQ(static_cast<uint32_t>(meld[0]), game.players[1].melds[0].kind);
  EXPECT_EQ(qn::OptionKind(static_cast<uint32_t>(meld[0])), qn::kOptionClaimTriplet);
  // Every tile lies in one place only.
  std::vector<uint32_t> seen;
  // Gathers the tiles of the four hands and their melds, as the queries report them. A robbed tile
  // still left in the quad would be counted twice.
  for (int player = 0; player < 4; ++player) {
    Values hand = {player};
    ASSERT_EQ(qn::MahjongQuery(game, qn::kMahjongQueryHand, hand), 1);
    for (int32_t tile : hand) seen.push_back(qn::TileFace(static_cast<uint32_t>(tile)));
    for (int m = 0; m < game.players[player].meld_count; ++m) {
      Values tiles = {player, m};
      ASSERT_EQ(qn::MahjongQuery(game, qn::kMahjongQueryMeldTiles, tiles), 1);
      for (int32_t tile : tiles) seen.push_back(qn::TileFace(static_cast<uint32_t>(tile)));
    }
  }
  EXPECT_EQ(std::count(seen.begin(), seen.end(), robbed), 1);
  // Three 8p in the triplet and one in player 2's hand make four.
  EXPECT_EQ(
      std::count_if(seen.begin(), seen.end(), [&](uint32_t t) { return qn::TileKind(t) == qn::TileKind(robbed); }), 4);
  EXPECT_EQ(game.players[2].hand_count, 14);
  // It is still scored as a robbed quad.
  Values items = {2};
  ASSERT_EQ(qn::MahjongQuery(game, qn::kMahjongQueryWinItems, items), 1);
  EXPECT_NE(std::find(items.begin(), items.end(), (1 << 16) | 27), items.end());
  EXPECT_GT(game.point_changes[2], 0);
  // Player 1, whose quad was robbed, pays the whole win alone.
  EXPECT_EQ(game.point_changes[1], -game.point_changes[2]);
}

}  // namespace
