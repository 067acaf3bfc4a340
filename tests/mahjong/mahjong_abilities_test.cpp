/*
 * Checks the special abilities of the characters in a mahjong game: the conditions under which a
 * check arms one, and what the ability then does to the wall, the points and the players' flags.
 * AbilityTable builds a game with the character under test at seat 1 and a wall of equal tiles,
 * into which the tests plant the ones that matter. A check arms an ability, which waits to be
 * announced; its effect then runs and marks it used. At seat 0 some abilities act as soon as they
 * are armed.
 */
#include <gtest/gtest.h>

#include "mahjong/mahjong_abilities.h"
#include "mahjong/mahjong_game.h"
#include "tests/support/mahjong_notation.h"
#include "tests/support/mahjong_state_builder.h"

namespace qvrtest {
namespace {

constexpr uint32_t kRedDragon = 0x363;

// Player 1 of a two-player game is the computer of the given character;
// every wall tile is a red dragon unless a test plants another.
qnMahjongGame AbilityTable(int character, const char* hand, int players = 2) {
  qnMahjongGame game;
  // Build comes first, so the fill replaces whatever walls it laid. A planted tile is then the
  // only one of its kind that a search can find, and a swap leaves a red dragon in its place.
  MahjongStateBuilder(players).Dealer(0).Hand(1, hand).Points(0, 25000).Points(1, 25000).TilesLeft(40).Build(game);
  for (qnMahjongWallSide& side : game.walls) std::fill(side.tiles, side.tiles + qn::kWallSideTiles, kRedDragon);
  game.live_setup[qn::kSetupCharacterTypes + 1] = character;
  return game;
}

// Armed but not yet announced, the state between a check and the effect.
bool Armed(const qnMahjongGame& game, int player, int ability) {
  const qnMahjongAbility& a = game.players[player].abilities[ability];
  return a.armed && a.to_announce;
}

// The effect has run: the ability is marked used and no longer armed.
bool Used(const qnMahjongGame& game, int player, int ability) {
  const qnMahjongAbility& a = game.players[player].abilities[ability];
  return !a.armed && a.used;
}

const char* kReadyAfterADiscard = "23m 456p 789s 234s 99p 7z";  // 14 tiles: the 7z goes, 1m-4m wait

TEST(MahjongAbilityChecks, EachFiresForItsCharacterInATwoPlayerGame) {
  struct Row {
    int character, ability;
    bool player0_ready;
    int tiles_left;
  };
  const Row rows[] = {
      {2, qn::kAbilityBonusHan, false, 40},  // a ready declaration is possible, 20 tiles each
      {4, qn::kAbilityExtraDraw, false, 8},  // 4 tiles each
      {8, qn::kAbilityBarReady, true, 40},   // the other player has declared
      {9, qn::kAbilityBarCalls, true, 40},
      {9, qn::kAbilityBarCalls, false, 12},  // possible ready with 6 × 2 tiles left
  };
  for (const Row& row : rows) {
    // The same table with four players must arm nothing, as these abilities belong to two-player
    // games only. Each pass needs a new game because a check that fires changes it.
    for (int players : {2, 4}) {
      qnMahjongGame game = AbilityTable(row.character, kReadyAfterADiscard, players);
      game.tiles_left = row.tiles_left;
      game.players[0].ready = row.player0_ready;
      EXPECT_EQ(qn::CheckTurnStartAbilities(game, 1), players == 2) << row.character << ", " << players << " players";
      EXPECT_EQ(Armed(game, 1, row.ability), players == 2) << row.character << ", " << players << " players";
    }
  }
}

TEST(MahjongAbilityChecks, NoneFiresWithoutItsCondition) {
  qnMahjongGame game = AbilityTable(2, kReadyAfterADiscard);
  game.tiles_left = 4;  // 2 tiles each: too late for ability 2
  EXPECT_FALSE(qn::CheckTurnStartAbilities(game, 1));
  game = AbilityTable(8, kReadyAfterADiscard);  // nobody else has declared
  EXPECT_FALSE(qn::CheckTurnStartAbilities(game, 1));
  game = AbilityTable(9, kReadyAfterADiscard);
  // One tile below the limit of 12 at which the same hand fires in the test above.
  game.tiles_left = 11;
  EXPECT_FALSE(qn::CheckTurnStartAbilities(game, 1));
  game = AbilityTable(7, kReadyAfterADiscard);  // a character without abilities
  game.players[0].ready = 1;
  EXPECT_FALSE(qn::CheckTurnStartAbilities(game, 1));
  game = AbilityTable(9, kReadyAfterADiscard);
  // Character 9 sits at seat 1 and this condition arms it there; asking for seat 0 must give
  // nothing.
  game.players[0].ready = 1;
  EXPECT_FALSE(qn::CheckTurnStartAbilities(game, 0));  // the script's own seat never checks
}

TEST(MahjongAbilityChecks, BeforeTheDrawAfterAWinAndAtReadyAndQuads) {
  for (int players : {2, 4}) {
    const bool two = players == 2;
    qnMahjongGame game = AbilityTable(3, "124m 456p 789s 19p 5z", players);
    game.tiles_left = 8;
    EXPECT_EQ(qn::CheckBeforeDrawAbility(game, 1), two);
    game = AbilityTable(5, "124m", players);
    game.points[1] = 10000;
    // 10000 - 3000 leaves 7000, low enough to fire; 30000 - 3000 = 27000 is not. After the 8000
    // win below 22000 would remain, so there it is the size of the win that counts.
    EXPECT_EQ(qn::CheckAfterWinAbility(game, 1, 0, 3000), two);  // 7000 left
    game = AbilityTable(5, "124m", players);
    game.points[1] = 30000;
    EXPECT_FALSE(qn::CheckAfterWinAbility(game, 1, 0, 3000));
    EXPECT_EQ(qn::CheckAfterWinAbility(game, 1, 0, 8000), two);  // a large win
    game = AbilityTable(0, "124m", players);
    EXPECT_EQ(qn::CheckReadyAbility(game, 1), two);
    game = AbilityTable(1, "124m", players);
    EXPECT_EQ(qn::CheckQuadAbility(game, 1), two);
  }
  qnMahjongGame game = AbilityTable(3, "124m 456p 789s 19p 5z");
  game.tiles_left = 40;  // closed and early: no
  EXPECT_FALSE(qn::CheckBeforeDrawAbility(game, 1));
}

TEST(MahjongAbilityEffects, TheNextDrawBringsAWaitingTile) {
  qnMahjongGame game = AbilityTable(0, "23m 456p 789s 234s 99p");
  game.live_draw_index = 40;
  const uint32_t one_man = MahjongTiles("1m")[0], four_man = MahjongTiles("4m")[0];
  // The tiles at 44 and 46 would complete the hand and come sooner, but neither can be moved. The
  // search must pass them by and take the one at 51.
  qn::TileAtDrawIndex(game, 44) = one_man | qn::kTileTaken;        // already drawn
  qn::TileAtDrawIndex(game, 46) = four_man | qn::kTileTurnedOver;  // a revealed indicator
  qn::TileAtDrawIndex(game, 51) = four_man;
  ASSERT_TRUE(qn::ArmAbility(game, 1, qn::kAbilityDrawWait));
  qn::FixDrawOnAWait(game, 1, qn::kAbilityDrawWait);
  EXPECT_EQ(qn::TileAtDrawIndex(game, 40), four_man);
  EXPECT_EQ(qn::TileAtDrawIndex(game, 51), kRedDragon);
  EXPECT_TRUE(Used(game, 1, qn::kAbilityDrawWait));

  qnMahjongGame barred = AbilityTable(0, "23m 456p 789s 234s 99p");
  // With ready barred the wall stays as it is, yet the ability is spent all the same.
  barred.players[1].ready_barred = 1;
  qn::TileAtDrawIndex(barred, 51) = four_man;
  qn::FixDrawOnAWait(barred, 1, qn::kAbilityDrawWait);
  EXPECT_EQ(qn::TileAtDrawIndex(barred, 51), four_man);
  EXPECT_TRUE(Used(barred, 1, qn::kAbilityDrawWait));
}

TEST(MahjongAbilityEffects, AQuadTurnsUpItsOwnIndicator) {
  qnMahjongGame game = AbilityTable(1, "124m");
  const uint32_t four_pin = MahjongTiles("4p")[0];
  game.live_draw_index = 30;
  game.dora_indicators = 1;
  qn::TileAtDrawIndex(game, 60) = four_pin;
  qn::TurnUpQuadIndicator(game, 1, qn::MakeKind(1, 4));  // a quad of 5p: the 4p indicates it
  EXPECT_EQ(qn::TileAtDrawIndex(game, 128), four_pin);   // the second indicator's place
  EXPECT_EQ(qn::TileAtDrawIndex(game, 60), kRedDragon);
  EXPECT_TRUE(Used(game, 1, qn::kAbilityQuadIndicator));

  // With all five indicators turned the next place would be a live tile.
  qnMahjongGame full = AbilityTable(1, "124m");
  full.live_draw_index = 30;
  // The second indicator's place is 128 and they lie two apart, so a sixth would be at 120; that
  // tile must not be touched.
  full.dora_indicators = 5;
  qn::TileAtDrawIndex(full, 60) = four_pin;
  qn::TurnUpQuadIndicator(full, 1, qn::MakeKind(1, 4));
  EXPECT_EQ(qn::TileAtDrawIndex(full, 60), four_pin);
  EXPECT_EQ(qn::TileAtDrawIndex(full, 120), kRedDragon);
}

TEST(MahjongAbilityEffects, BarringReadyRefundsTheDeposit) {
  qnMahjongGame game = AbilityTable(8, "124m");
  game.players[0].ready = 1;
  game.players[0].one_shot = 1;
  // 24000 is 25000 less the deposit of 1000; giving it back restores 25000 and takes deposits from
  // 1 to 0.
  game.points[0] = 24000;
  game.deposits = 1;
  ASSERT_TRUE(qn::ArmAbility(game, 1, qn::kAbilityBarReady));
  EXPECT_EQ(game.players[0].ready, 1);  // a computer's ability acts after its announcement
  qn::ApplyAnnouncedAbilities(game, 1);
  EXPECT_EQ(game.points[0], 25000);
  EXPECT_EQ(game.deposits, 0);
  EXPECT_EQ(game.players[0].ready, 0);
  EXPECT_EQ(game.players[0].one_shot, 0);
  EXPECT_EQ(game.players[0].ready_barred, 1);
  EXPECT_EQ(game.players[1].ready_barred, 0);
  EXPECT_TRUE(Used(game, 1, qn::kAbilityBarReady));
}

TEST(MahjongAbilityEffects, ThePlayersOwnAbilitiesActWhenArmed) {
  qnMahjongGame game = AbilityTable(0, "124m");
  // No ApplyAnnouncedAbilities call follows: at seat 0 this effect happens inside ArmAbility, and
  // the bar falls on the opponent and not on the owner.
  ASSERT_TRUE(qn::ArmAbility(game, 0, qn::kAbilityBarCalls));
  EXPECT_EQ(game.players[1].calls_barred, 1);
  EXPECT_EQ(game.players[0].calls_barred, 0);
  EXPECT_TRUE(Used(game, 0, qn::kAbilityBarCalls));
  ASSERT_TRUE(qn::ArmAbility(game, 0, qn::kAbilityBonusHan));
  EXPECT_EQ(game.players[0].bonus_han, 1);
  ASSERT_TRUE(qn::ArmAbility(game, 0, qn::kAbilityExtraDraw));  // acts later, in the hand's course
  EXPECT_TRUE(Armed(game, 0, qn::kAbilityExtraDraw));
  EXPECT_TRUE(qn::DisarmAbilities(game, 0));
  EXPECT_FALSE(game.players[0].abilities[qn::kAbilityExtraDraw].armed);
  EXPECT_FALSE(qn::ArmAbility(game, 2, 1));  // no third player
  EXPECT_FALSE(qn::ArmAbility(game, 1, 8));
  EXPECT_FALSE(qn::ArmAbility(game, 1, -1));
}

}  // namespace
}  // namespace qvrtest
