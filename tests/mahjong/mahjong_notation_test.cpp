// The fixtures' tile notation and state builder: the hand tables of the
// evaluation tests stand on them.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "mahjong/mahjong_game.h"
#include "tests/support/mahjong_notation.h"
#include "tests/support/mahjong_state_builder.h"

namespace qvrtest {
namespace {

TEST(MahjongNotation, TilesGetTheirSuitNumberAndOwnCopy) {
  struct Row {
    const char* text;
    std::vector<uint32_t> tiles;
  };
  const Row rows[] = {
      {"1m", {0x003}},
      {"19p 9s", {0x103, 0x183, 0x283}},
      {"1234z", {0x303, 0x313, 0x323, 0x333}},  // winds east to north
      {"567z", {0x343, 0x353, 0x363}},          // white, green, red dragons
      {"1111m", {0x003, 0x002, 0x001, 0x000}},  // each copy once
      {"0m 5m", {0x1040, 0x043}},               // a red five takes the lowest copy
      {"00p", {0x1140, 0x1141}},
  };
  for (const Row& row : rows) EXPECT_EQ(MahjongTiles(row.text), row.tiles) << row.text;
  EXPECT_EQ(MahjongKinds("1m 5z 99s"), (std::vector<int>{0, 52, 40, 40}));
}

TEST(MahjongNotation, MeldsCarryTheirKindAndClaimedSlot) {
  struct Row {
    const char* text;
    uint32_t kind;
    int count;
  };
  const Row rows[] = {
      {"[555p<]", 0x10000, 3},   {"[555p^]", 0x10001, 3},  {"[555p>]", 0x10002, 3},
      {"[345s<]", 0x40000, 3},   {"[1111z]", 0x100000, 4}, {"[1111z<]", 0x20000, 4},
      {"[1111z^]", 0x20001, 4},  {"[1111z>]", 0x20003, 4},  // a claimed quad lays the tile at 0, 1 or 3
      {"[2222m^+]", 0x80001, 4},
  };
  for (const Row& row : rows) {
    const MahjongHandSpec spec = MahjongHand(row.text);
    ASSERT_EQ(spec.melds.size(), 1u) << row.text;
    EXPECT_EQ(spec.melds[0].kind, row.kind) << row.text;
    EXPECT_EQ(spec.melds[0].count, row.count) << row.text;
  }
}

TEST(MahjongNotation, AWholeHandWithItsWinningTile) {
  const MahjongHandSpec spec = MahjongHand("123m 44p [777s>] [1111z] +4p");
  EXPECT_EQ(spec.tiles, (std::vector<uint32_t>{0x003, 0x013, 0x023, 0x133, 0x132}));
  ASSERT_EQ(spec.melds.size(), 2u);
  EXPECT_EQ(spec.melds[1].tiles[3], 0x300u);
  ASSERT_TRUE(spec.has_winning_tile);
  EXPECT_EQ(spec.winning_tile, 0x131u);  // the third 4p of the hand
}

TEST(MahjongNotation, TextThatIsNoHandIsRefused) {
  const char* refused[] = {
      "11111m",    // a fifth copy
      "8z",        // no such honour
      "0z",        // no red honour
      "123",       // no suit
      "12x",       // unknown suit
      "[12m<]",    // two tiles
      "[135m<]",   // not a run
      "[123z<]",   // honours make no run
      "[555p]",    // a triplet needs the seat it came from
      "[123m<+]",  // only quads are added to
      "[555p<",    // unclosed
      "+1m +2m",   // two winning tiles
      "+12m",      // one winning tile
  };
  for (const char* text : refused) {
    MahjongHandSpec spec;
    std::string why;
    EXPECT_FALSE(ParseMahjongHand(text, spec, &why)) << text;
    EXPECT_FALSE(why.empty()) << text;
  }
}

TEST(MahjongStateBuilder, SetsUpTheRecordDirectly) {
  qnMahjongGame game;
  MahjongStateBuilder(2)
      .Dealer(1)
      .RoundWind(1)
      .CurrentPlayer(1)
      .Hand(1, "234m 55p [666s<] +5p")
      .Discards(0, "9m 9p")
      .Flag(1, &qnMahjongPlayer::ready)
      .Flag(1, &qnMahjongPlayer::first_draw_win, 0)
      .Points(0, 12000)
      .BonusHan(1, 2)
      .RedFives(0, 0, 3)
      .TilesLeft(4)
      .LastDiscardKind(24)
      .Indicators("1z", "9s")
      .Build(game);
  EXPECT_EQ(qn::PlayerCount(game), 2);
  EXPECT_EQ(game.dealer, 1);
  EXPECT_EQ(game.round_wind, 1);
  EXPECT_EQ(game.current_player, 1);
  const qnMahjongPlayer& player = game.players[1];
  EXPECT_EQ(player.hand_count, 6);
  EXPECT_EQ(player.hand[5], 0x141u);
  EXPECT_EQ(player.last_drawn, 0x141u);
  EXPECT_EQ(player.meld_count, 1);
  EXPECT_EQ(player.melds[0].kind, 0x10000u);
  EXPECT_EQ(player.ready, 1);
  EXPECT_EQ(player.first_draw_win, 0);
  EXPECT_EQ(player.first_turn_win, 1);
  EXPECT_EQ(player.bonus_han, 2);
  EXPECT_EQ(game.discards[0].count, 2);
  EXPECT_EQ(game.players[0].discards_made, 2);
  EXPECT_EQ(game.discards[0].tiles[1], 0x10183u);
  EXPECT_EQ(game.points[0], 12000);
  EXPECT_EQ(game.tiles_left, 4);
  EXPECT_EQ(game.last_discard_kind, 24);
  EXPECT_EQ(game.live_setup[qn::kSetupRedFives + 2], 3);
  EXPECT_EQ(game.dora_indicators, 1);
  EXPECT_EQ(game.dead_wall_available, 0);
  EXPECT_EQ(qn::DoraKinds(game, false), std::vector<int>{49});       // south after an east indicator
  EXPECT_EQ(qn::DoraKinds(game, true), (std::vector<int>{49, 32}));  // and 1s after the 9s beneath
}

}  // namespace
}  // namespace qvrtest
