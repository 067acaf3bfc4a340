#include <gtest/gtest.h>

#include <vector>

#include "mahjong/mahjong_computer_player.h"
#include "mahjong/mahjong_entry.h"
#include "mahjong/mahjong_game.h"
#include "mahjong/mahjong_options.h"
#include "tests/support/mahjong_notation.h"
#include "tests/support/mahjong_state_builder.h"

namespace qvrtest {
namespace {

// Player 1 of four holds the hand; player 0 (to its left) has just discarded.
struct ClaimTable {
  qnMahjongGame game;
  uint32_t Decide(int character, const char* hand, const char* tile, int tiles_left, const char* discarded = "",
                  int round_wind = 0) {
    game = qnMahjongGame();
    MahjongStateBuilder builder(4);
    builder.Dealer(0).RoundWind(round_wind).Hand(1, hand).TilesLeft(tiles_left);
    if (*discarded) builder.Discards(2, discarded);
    builder.Build(game);
    game.live_setup[qn::kSetupCharacterTypes + 1] = character;
    const uint32_t offered = MahjongTiles(tile)[0];
    qn::ComputeDiscardOptions(game, 1, 0, offered, true);
    return qn::ChooseClaim(game, 1, offered);
  }
};

TEST(MahjongComputerClaims, AWinOnTheDiscardIsAlwaysTaken) {
  ClaimTable table;
  for (int character : {0, 7, 14, 25}) {
    EXPECT_EQ(table.Decide(character, "23m 456p 789s 234s 99p", "1m", 60), qn::kOptionWinOnDiscard) << character;
  }
}

TEST(MahjongComputerClaims, TripletsByCharacterAndClass) {
  struct Row {
    int character;
    const char* hand;
    const char* tile;
    const char* discarded;  // by another player before
    int round_wind;
    bool taken;
  };
  // Closed hands far from ready with 60 tiles left: only the class of the
  // triplet decides. Player 1 sits south of the dealer.
  const Row rows[] = {
      {0, "55z 124m 456p 789s 19p", "5z", "", 0, false},     // a dragon is class 4; mask 0
      {1, "55z 124m 456p 789s 19p", "5z", "", 0, false},     // mask 3
      {6, "55z 124m 456p 789s 19p", "5z", "", 0, true},      // mask 7
      {14, "55z 124m 456p 789s 19p", "5z", "", 0, true},     // mask 39
      {14, "55z 124m 456p 789s 19p", "5z", "55z", 0, true},  // class 1
      {14, "22z 124m 456p 789s 19p", "2z", "", 1, true},     // class 2
      {14, "33z 124m 456p 789s 19p", "3z", "", 0, false},    // class 0: no character takes it
      {20, "55z 124m 456p 789s 19p", "5z", "", 0, false},    // outside the table: mask 0
      {2, "55z 124m 456p 789s 19p", "5z", "55z", 0, true},   // seen before: class 1, mask 1
      {0, "55z 124m 456p 789s 19p", "5z", "55z", 0, false},
      {1, "11z 124m 456p 789s 19p", "1z", "", 0, false},  // the round's wind only: class 4
      {6, "11z 124m 456p 789s 19p", "1z", "", 0, true},
      {1, "22z 124m 456p 789s 19p", "2z", "", 1, true},  // seat and round wind: class 2
      {2, "22z 124m 456p 789s 19p", "2z", "", 1, false},
      {18, "33z 124m 456p 789s 19p", "3z", "", 0, false},   // west matches nothing: class 0
      {14, "99p 124m 456p 78s 11s 5z", "9p", "", 0, true},  // suited and alone: 0x30
      {6, "99p 124m 456p 78s 11s 5z", "9p", "", 0, false},  // mask 7 holds no suited class
      {14, "55p 124m 467p 78s 11s 5z", "5p", "", 0, true},  // suited beside its neighbours: 0x20
      {2, "55z 124m 456p 789s 19p", "5z", "5z", 0, false},  // the offered tile itself is no earlier copy
      {14, "111m 123p 456p 78s 5z", "1m", "", 0, false},    // three held already
  };
  ClaimTable table;
  for (const Row& row : rows) {
    const uint32_t taken = table.Decide(row.character, row.hand, row.tile, 60, row.discarded, row.round_wind);
    EXPECT_EQ(qn::OptionKind(taken) == qn::kOptionClaimTriplet, row.taken)
        << "character " << row.character << " " << row.hand << " on " << row.tile << " -> " << std::hex << taken;
  }
}

// Every character type's claim mask, as the character table gives it,
// shown by the triplets it takes: one offer of each class to each type,
// and to types outside the table, which count as type 0.
TEST(MahjongComputerClaims, EachCharacterTakesTheTripletClassesOfItsMask) {
  const uint32_t kMasks[20] = {0, 3, 1, 3, 1, 1, 7, 0, 1, 3, 0, 1, 3, 3, 39, 3, 3, 3, 7, 3};
  struct Offer {
    uint32_t triplet_class;
    const char* hand;
    const char* tile;
    const char* discarded;
    int round_wind;
  };
  // Closed hands far from ready with 60 tiles left, player 1 south of the dealer.
  const Offer offers[] = {
      {0x1, "55z 124m 456p 789s 19p", "5z", "55z", 0},  // a dragon seen before
      {0x2, "22z 124m 456p 789s 19p", "2z", "", 1},     // the seat's and the round's wind
      {0x4, "55z 124m 456p 789s 19p", "5z", "", 0},     // a dragon
      {0x20, "55p 124m 467p 78s 11s 5z", "5p", "", 0},  // suited, beside its neighbours
      {0x30, "99p 124m 456p 78s 11s 5z", "9p", "", 0},  // suited and alone
  };
  ClaimTable table;
  for (int character = -1; character <= 20; ++character) {
    const uint32_t mask = character >= 0 && character < 20 ? kMasks[character] : kMasks[0];
    for (const Offer& offer : offers) {
      const uint32_t taken = table.Decide(character, offer.hand, offer.tile, 60, offer.discarded, offer.round_wind);
      EXPECT_EQ(qn::OptionKind(taken) == qn::kOptionClaimTriplet, (offer.triplet_class & mask) != 0)
          << "character " << character << " offered class " << std::hex << offer.triplet_class;
    }
  }
}

TEST(MahjongComputerClaims, RunsOnlyLateOrOpenAndOnlyTowardsReady) {
  ClaimTable table;
  // 46m waits on 5m from the left; after the run, discarding the 7z leaves 1s-4s... ready.
  const char* hand = "46m 123p 456p 23s 99s 7z";
  EXPECT_EQ(table.Decide(0, hand, "5m", 60), 0u);  // closed with 60 tiles left: ignored
  EXPECT_EQ(qn::OptionKind(table.Decide(0, hand, "5m", 23)), qn::kOptionClaimRun);  // late in the hand
  EXPECT_EQ(table.Decide(0, "46m 123p 456p 28s 99s 7z", "5m", 23), 0u);             // the run leads to no ready hand
}

TEST(MahjongComputerClaims, AQuadOnlyIntoAnOpenHandAndOfALoneKind) {
  ClaimTable table;
  // Three dragons held: the triplet claim is skipped, the quad taken once the hand is open.
  EXPECT_EQ(table.Decide(0, "[123m<] 555z 456p 78s 19p", "5z", 60), qn::MakeOption(qn::kOptionClaimQuad, 0, 0));
  EXPECT_EQ(table.Decide(0, "555z 124m 456p 78s 19p", "5z", 60), 0u);  // closed: no quad
  // A suited quad beside its neighbours is not claimed (the run it also
  // offers leads this open hand to ready, and is taken instead).
  EXPECT_EQ(qn::OptionKind(table.Decide(0, "[123m<] 555p 46p 78s 19s 1z", "5p", 60)), qn::kOptionClaimRun);
  EXPECT_EQ(qn::OptionKind(table.Decide(0, "[123m<] 555p 79p 78s 19s 1z", "5p", 60)), qn::kOptionClaimQuad);
}

TEST(MahjongComputerDiscard, AnIsolatedWindGoesBeforeAMiddleTile) {
  qnMahjongGame game;
  MahjongStateBuilder(4).Hand(1, "123m 456p 789s 99p 5s 7m 1z").Build(game);
  std::vector<int32_t> values = {1};
  ASSERT_EQ(qn::MahjongQuery(game, 26, values), 1);
  EXPECT_EQ(values, std::vector<int32_t>{13});  // the east wind, last in the hand
}

TEST(MahjongComputerDiscard, AReadyDiscardOfTheBestValueUnlessItsWaitsAreAllSeen) {
  qnMahjongGame game;
  MahjongStateBuilder(4).Hand(1, "23m 456p 789s 234s 99p 5s").Build(game);
  // The 2s and the 5s each leave 1m-4m waiting, at equal value: the first.
  EXPECT_EQ(qn::ChooseDiscard(game, 1), 8);
  EXPECT_EQ(qn::DiscardExpectedValue(game, 1, 13), qn::DiscardExpectedValue(game, 1, 8));
  EXPECT_GT(qn::DiscardExpectedValue(game, 1, 13), 0);
  EXPECT_EQ(qn::DiscardExpectedValue(game, 1, 0), 0);  // without the 2m nothing waits
  // Every 1m and 4m already on the table: no value in waiting on them.
  MahjongStateBuilder(4).Hand(1, "23m 456p 789s 234s 99p 5s").Discards(0, "1111m").Discards(2, "4444m").Build(game);
  EXPECT_EQ(qn::DiscardExpectedValue(game, 1, 13), 0);
  EXPECT_EQ(qn::ChooseDiscard(game, 1), 0);  // then the loosest tile by its neighbours, the 2m
}

TEST(MahjongComputerTurn, TakesTheWinThenTheReadyDeclarationThenALoneQuad) {
  qnMahjongGame game;
  MahjongStateBuilder(4).Hand(1, "23m 456p 789s 234s 99p +1m").Points(1, 25000).Build(game);
  qn::ComputeOwnTurnOptions(game, 1);
  EXPECT_EQ(qn::ChooseOwnTurnAction(game, 1), qn::kOptionSelfDrawnWin);

  MahjongStateBuilder(4).Hand(1, "1111z 23m 456p 789s 9p +9p").Points(1, 25000).Build(game);
  qn::ComputeOwnTurnOptions(game, 1);
  const uint32_t ready = qn::ChooseOwnTurnAction(game, 1);
  EXPECT_EQ(qn::OptionKind(ready), qn::kOptionReady);
  EXPECT_EQ(game.players[1].ready_discard_index, qn::OptionIndexC(ready));

  game.players[1].options = {qn::MakeOption(qn::kOptionConcealedQuad, 0, 3)};  // the quad alone
  EXPECT_EQ(qn::ChooseOwnTurnAction(game, 1), qn::MakeOption(qn::kOptionConcealedQuad, 0, 3));
}

TEST(MahjongComputerTurn, CharacterFourDeclaresReadyOnlyAtFiveTilesPerPlayer) {
  qnMahjongGame game;
  for (int tiles_left : {19, 20, 23, 24}) {
    MahjongStateBuilder(4).Hand(1, "1111z 23m 456p 789s 9p +9p").Points(1, 25000).TilesLeft(tiles_left).Build(game);
    game.live_setup[qn::kSetupCharacterTypes + 1] = 4;
    qn::ComputeOwnTurnOptions(game, 1);
    EXPECT_EQ(qn::ChooseReadyDeclaration(game, 1) != 0, tiles_left / 4 == 5) << tiles_left;
  }
}

TEST(MahjongComputerPlayer, UnseenCountsLeaveOutClaimedDiscards) {
  qnMahjongGame game;
  MahjongStateBuilder(4).Hand(1, "11m [222m<]").Hand(2, "3m [777z^]").Discards(3, "1m 4m").Build(game);
  game.discards[3].tiles[1] |= qn::kTileClaimed;  // the 4m went into a meld
  int unseen[qn::kKindCodeCount];
  qn::UnseenCounts(game, 1, unseen);
  EXPECT_EQ(unseen[0], 1);  // two in hand, one discarded
  EXPECT_EQ(unseen[1], 1);  // the meld
  EXPECT_EQ(unseen[2], 4);  // another player's hand is not seen
  EXPECT_EQ(unseen[3], 4);
  EXPECT_EQ(unseen[54], 1);
}

// A character number outside the twenty the game knows plays as character
// 0, the plain player.
TEST(MahjongComputerPlayer, AnUnknownCharacterPlaysAsThePlainOne) {
  qnMahjongGame game;
  MahjongStateBuilder(4).Build(game);
  for (int character : {-1, 20, 255}) {
    game.live_setup[qn::kSetupCharacterTypes + 1] = character;
    EXPECT_EQ(qn::CharacterType(game, 1), 0) << character;
  }
  game.live_setup[qn::kSetupCharacterTypes + 1] = 19;
  EXPECT_EQ(qn::CharacterType(game, 1), 19);
}

TEST(MahjongComputerPlayer, TheAbilityClaimThatRaisesTheWaitsMost) {
  for (int players : {2, 4}) {
    qnMahjongGame game;
    MahjongStateBuilder(players)
        .Hand(1, "23m 456p 789s 99p 55z 1s")
        .Discards(0, "9p 3s 5z")
        .Flag(1, &qnMahjongPlayer::first_draw_win, 0)  // past the first turn
        .Flag(1, &qnMahjongPlayer::first_turn_win, 0)
        .Build(game);
    const std::vector<uint32_t> candidates = {
        qn::MakeOption(qn::kOptionClaimTriplet, 8, 9, 0),    // 9p: ready, but nothing to win with
        qn::MakeOption(qn::kOptionClaimTriplet, 10, 11, 2),  // white dragons: ready with a value triplet
    };
    EXPECT_EQ(qn::ChooseAbilityClaim(game, 1, candidates), players == 2 ? 1 : -1) << players;
    EXPECT_EQ(qn::ChooseAbilityClaim(game, 1, {candidates[0]}), -1);
    EXPECT_EQ(qn::ChooseAbilityClaim(game, 1, {qn::MakeOption(qn::kOptionClaimTriplet, 10, 11, 5)}),
              -1);  // no discard 5
  }
}

TEST(MahjongComputerPlayer, ArmedAbilitiesQuery) {
  qnMahjongGame game;
  game.players[2].abilities[1].armed = 1;
  game.players[2].abilities[6].armed = 1;
  game.players[2].abilities[3].used = 1;
  std::vector<int32_t> values = {2};
  ASSERT_EQ(qn::MahjongQuery(game, 27, values), 1);
  EXPECT_EQ(values, (std::vector<int32_t>{1, 6}));
  values = {4};
  EXPECT_EQ(qn::MahjongQuery(game, 27, values), 0);
  values = {-1};
  EXPECT_EQ(qn::MahjongQuery(game, 26, values), 0);
}

}  // namespace
}  // namespace qvrtest
