/*
 * Checks how a shuffled mahjong wall is rearranged so that a chosen player is dealt a stronger
 * hand. The tests start from a seeded, shuffled game, let ArrangeDeal or ArrangeComputerPlayers
 * exchange tiles in the walls, then read the seat's thirteen starting tiles back through the draw
 * order and count kinds. Where the result depends on what the wall holds, a candidate table is
 * built on a copy before arranging and sets the expectation. A second group of tests fills that
 * table by hand and calls the collecting functions directly, without a wall.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <set>
#include <vector>

#include "mahjong/mahjong_arrange_table.h"
#include "mahjong/mahjong_arrangements.h"
#include "mahjong/mahjong_game.h"
#include "mahjong/mahjong_shuffle.h"

namespace qvrtest {
namespace {

// A shuffled hand with the dice rolled, as arrangements find it.
qnMahjongGame DealtGame(uint32_t seed, int players = 4, int dealer = 0) {
  // The player count, dealer and seed go in before the shuffle, so one seed gives one wall and one
  // draw order. The last check is an EXPECT because gtest's ASSERT macros need a function
  // returning void.
  qnMahjongGame game;
  game.live_setup[qn::kSetupPlayerCount] = players;
  game.dealer = dealer;
  game.random.Seed(seed);
  qn::ShuffleWalls(game);
  EXPECT_TRUE(qn::FillDrawOrder(game, 2, 5));
  return game;
}

// Sorting drops the positions, so two results are equal exactly when the walls hold the same
// tiles. An exchange leaves it unchanged, while a lost or doubled tile shows.
std::vector<uint32_t> SortedTiles(const qnMahjongGame& game) {
  std::vector<uint32_t> tiles;
  for (const qnMahjongWallSide& side : game.walls) tiles.insert(tiles.end(), side.tiles, side.tiles + 34);
  std::sort(tiles.begin(), tiles.end());
  return tiles;
}

// Keeps the wall order, so equality here means that no tile has moved.
std::vector<uint32_t> WallTiles(const qnMahjongGame& game) {
  std::vector<uint32_t> tiles;
  for (const qnMahjongWallSide& side : game.walls) tiles.insert(tiles.end(), side.tiles, side.tiles + 34);
  return tiles;
}

// How many tiles of each kind a seat will be dealt (its 13 starting tiles).
std::map<int, int> DealtKinds(qnMahjongGame& game, int seat) {
  // Looks the tiles up through the draw order at the time of the call: before ArrangeDeal this
  // gives the natural deal, after it the arranged one. Kinds the seat does not hold are missing
  // from the map.
  std::map<int, int> kinds;
  for (int k = 0; k < qn::kDealtTiles; ++k) {
    ++kinds[qn::TileKind(qn::TileAtDrawIndex(game, qn::DealDrawIndex(qn::PlayerCount(game), seat, k)))];
  }
  return kinds;
}

// Counts kinds, not tiles, and a larger group also satisfies a smaller size. A null keep accepts
// every kind.
int KindsWithAtLeast(const std::map<int, int>& kinds, int size, bool (*keep)(int) = nullptr) {
  int found = 0;
  for (const auto& [kind, count] : kinds) found += count >= size && (!keep || keep(kind));
  return found;
}

// Counts tiles, so a triplet adds 3. Unlike above, keep is called without a null check and must be
// given.
int TilesWhere(const std::map<int, int>& kinds, bool (*keep)(int)) {
  int found = 0;
  for (const auto& [kind, count] : kinds) found += keep(kind) ? count : 0;
  return found;
}

// The candidate table an arrangement for that seat would see.
qnMahjongGame TableFor(const qnMahjongGame& game, int seat, bool for_player0) {
  // Works on a copy, so building the table leaves the tested game as it was. Call it before
  // ArrangeDeal, or it describes the wall after the exchanges.
  qnMahjongGame copy = game;
  qn::BuildCandidateTable(copy, seat, for_player0);
  return copy;
}

// The counterpart of KindsWithAtLeast for a candidate table: it tells how many groups of a size
// the wall could supply, which bounds what a test may demand.
int AvailableKinds(const qnMahjongGame& table, int size, bool (*keep)(int) = nullptr) {
  int found = 0;
  for (int kind = 0; kind < qn::kKindCodeCount; ++kind) {
    found += table.kind_candidates[kind].count >= size && (!keep || keep(kind));
  }
  return found;
}

// These wrappers have the plain bool(int) signature that the keep parameters take.
bool IsHonour(int kind) { return qn::IsHonourKind(kind); }
bool IsSimple(int kind) { return qn::IsSimpleKind(kind); }
// Honours are ruled out first, so their numbers cannot pass as middle tiles.
bool IsMiddle(int kind) { return !qn::IsHonourKind(kind) && qn::KindNumber(kind) >= 2 && qn::KindNumber(kind) <= 6; }
bool IsOrphan(int kind) { return qn::IsHonourKind(kind) || qn::IsTerminalKind(kind); }

TEST(MahjongDealPositions, FollowTheDealingOrder) {
  struct Row {
    int players, seat, k, draw_index;
  };
  // Each seat gets three blocks of four tiles, then one more. With four players, seat 3, tile 5 is
  // the second tile of the second block: 16 + 3 * 4 + 1 = 29. Its thirteenth tile is 48 + 3 = 51.
  const Row rows[] = {
      {4, 0, 0, 0},   {4, 0, 3, 3}, {4, 0, 4, 16}, {4, 0, 11, 35}, {4, 0, 12, 48}, {4, 1, 0, 4},   {4, 3, 5, 29},
      {4, 3, 12, 51}, {2, 1, 0, 4}, {2, 1, 4, 12}, {2, 1, 11, 23}, {2, 1, 12, 25}, {2, 0, 12, 24},
  };
  for (const Row& row : rows) {
    EXPECT_EQ(qn::DealDrawIndex(row.players, row.seat, row.k), row.draw_index)
        << row.players << " players, seat " << row.seat << ", tile " << row.k;
  }
  // The first draws follow the 13 * players dealt tiles in seat order: 52 + 3 = 55 for seat 3 of
  // four, 26 + 1 = 27 for seat 1 of two.
  EXPECT_EQ(qn::FirstDrawIndex(4, 0), 52);
  EXPECT_EQ(qn::FirstDrawIndex(4, 3), 55);
  EXPECT_EQ(qn::FirstDrawIndex(2, 1), 27);
  // Together the seats are dealt every draw index before the first draws once.
  for (int players : {2, 4}) {
    // A set drops duplicates, so a size of 13 * players proves that no two seats share an index.
    // With the highest index at 13 * players - 1, there is no room for a gap either.
    std::set<int> dealt;
    for (int seat = 0; seat < players; ++seat) {
      for (int k = 0; k < qn::kDealtTiles; ++k) dealt.insert(qn::DealDrawIndex(players, seat, k));
    }
    EXPECT_EQ(dealt.size(), static_cast<size_t>(13 * players));
    EXPECT_EQ(*dealt.rbegin(), 13 * players - 1);
  }
}

TEST(MahjongArrangement, EveryTypeAndValueKeepsTheTiles) {
  for (int players : {2, 4}) {
    for (uint32_t seed : {1u, 2u, 3u}) {
      for (int type = 0; type < qn::kArrangementTypeCount; ++type) {
        for (int value = 0; value <= 6; ++value) {
          for (int player = 0; player < players; ++player) {
            // There are seven values per type, so type * 7 + value gives each pair its own wall;
            // type 7 with value 6 adds 55, which stays below the step of 100 between seeds. The
            // players of one pair all arrange the same wall. Player 1 deals, so seat and player
            // numbers differ.
            qnMahjongGame game = DealtGame(seed * 100 + static_cast<uint32_t>(type * 7 + value), players, 1 % players);
            const std::vector<uint32_t> before = SortedTiles(game);
            ASSERT_TRUE(qn::ArrangeDeal(game, type, player, value));
            ASSERT_EQ(SortedTiles(game), before) << "type " << type << " value " << value << " player " << player;
            // The bit is numbered by player, whoever deals: player 2 gives 4.
            EXPECT_EQ(game.arranged_seat_mask, 1 << player);
            EXPECT_EQ(game.arranged_for_player0, player == 0);
          }
        }
      }
    }
  }
}

TEST(MahjongArrangement, ASeedReplaysTheSameArrangedDeal) {
  // Both games carry the same generator state into ArrangeDeal, so its random choices must repeat
  // too, and the walls are compared in order.
  qnMahjongGame first = DealtGame(31), second = DealtGame(31);
  ASSERT_TRUE(qn::ArrangeDeal(first, 7, 2, 5));
  ASSERT_TRUE(qn::ArrangeDeal(second, 7, 2, 5));
  EXPECT_EQ(WallTiles(first), WallTiles(second));
}

TEST(MahjongArrangement, RefusalsChangeNothing) {
  struct Row {
    int players, type, player, value;
  };
  // Each row has one bad argument: player 4 of four, player -1, player 2 of two, a negative value,
  // then types 8 and -1, just outside the valid range.
  const Row rows[] = {
      {4, 4, 4, 1}, {4, 4, -1, 1}, {2, 4, 2, 1}, {4, 4, 1, -1}, {4, 8, 1, 1}, {4, -1, 1, 1},
  };
  for (const Row& row : rows) {
    qnMahjongGame game = DealtGame(5, row.players);
    const std::vector<uint32_t> before = WallTiles(game);
    EXPECT_FALSE(qn::ArrangeDeal(game, row.type, row.player, row.value)) << row.type << " " << row.player;
    EXPECT_EQ(WallTiles(game), before);
    EXPECT_EQ(game.arranged_seat_mask, 0);
  }
}

TEST(MahjongArrangement, TripletsByValue) {
  for (uint32_t seed = 10; seed < 20; ++seed) {
    for (int value : {4, 5}) {
      qnMahjongGame game = DealtGame(seed);
      const int seat = qn::SeatOf(game, 2);
      // Makes sure the wall can supply three triplets, so that a failure below points at the
      // arrangement and not at an unlucky seed.
      ASSERT_GE(AvailableKinds(TableFor(game, seat, false), 3), 3) << seed;
      ASSERT_TRUE(qn::ArrangeDeal(game, 4, 2, value));
      const std::map<int, int> kinds = DealtKinds(game, seat);
      if (value == 5) {
        EXPECT_GE(KindsWithAtLeast(kinds, 3), 3) << seed;  // three triplets and no pair
      } else {
        EXPECT_GE(KindsWithAtLeast(kinds, 3), 2) << seed;  // two triplets and a pair
        // The two triplets count as pairs here as well, so 2 + 1 = 3.
        EXPECT_GE(KindsWithAtLeast(kinds, 2), 3) << seed;
      }
    }
  }
}

TEST(MahjongArrangement, HonoursPairsSimplesAndFlushes) {
  for (uint32_t seed = 40; seed < 48; ++seed) {
    {
      // Each block deals the same seed again, so the arrangements do not build on one another.
      qnMahjongGame game = DealtGame(seed);
      const qnMahjongGame table = TableFor(game, 1, false);
      ASSERT_TRUE(qn::ArrangeDeal(game, 3, 1, 5));
      const std::map<int, int> kinds = DealtKinds(game, 1);
      // Two honour triplets and an honour pair, or smaller groups where the wall had no more.
      EXPECT_GE(KindsWithAtLeast(kinds, 3, IsHonour), std::min(2, AvailableKinds(table, 3, IsHonour))) << seed;
      // Two triplets and a pair make 3 + 3 + 2 = 8. Counting tiles keeps this check independent of
      // how they are grouped.
      EXPECT_GE(TilesWhere(kinds, IsHonour), 8) << seed;
    }
    {
      qnMahjongGame game = DealtGame(seed);
      // Five pairs need five simple kinds with two candidates each, so this is checked before
      // arranging.
      ASSERT_GE(AvailableKinds(TableFor(game, 3, false), 2, IsSimple), 5);
      ASSERT_TRUE(qn::ArrangeDeal(game, 1, 3, 4));
      EXPECT_GE(KindsWithAtLeast(DealtKinds(game, 3), 2, IsSimple), 5) << seed;
    }
    {
      qnMahjongGame game = DealtGame(seed);
      ASSERT_TRUE(qn::ArrangeDeal(game, 2, 1, 5));
      EXPECT_EQ(TilesWhere(DealtKinds(game, 1), IsMiddle), 13) << seed;
    }
    {
      qnMahjongGame game = DealtGame(seed);
      const qnMahjongGame table = TableFor(game, 2, false);
      const int32_t* by_suit = table.suit_candidates;
      // Picks the suit with the most candidates, and the lower suit on a tie: counts of 20, 25, 25
      // give suit 1. It must agree with the arrangement's own choice, or the tiles counted below
      // would be of the wrong suit.
      const int suit = by_suit[2] > by_suit[0] && by_suit[2] > by_suit[1] ? 2 : (by_suit[1] > by_suit[0] ? 1 : 0);
      ASSERT_TRUE(qn::ArrangeDeal(game, 6, 2, 5));
      int of_suit = 0;
      for (const auto& [kind, count] : DealtKinds(game, 2)) of_suit += qn::KindSuit(kind) == suit ? count : 0;
      EXPECT_GE(of_suit, 12) << seed;
    }
  }
}

TEST(MahjongArrangement, DoraComeWithTheirIndicatorTurnedUp) {
  for (uint32_t seed = 60; seed < 70; ++seed) {
    qnMahjongGame game = DealtGame(seed);
    ASSERT_TRUE(qn::ArrangeDeal(game, 0, 1, 1));
    // Read after arranging, since the indicator itself may have been exchanged. The dora is the
    // kind that follows it.
    const int indicator = qn::TileKind(qn::TileAtDrawIndex(game, 130));
    EXPECT_GE(DealtKinds(game, 1)[qn::NextKind(indicator)], 2) << seed;
  }
  // Five dora and a sixth: two groups, the second indicator at draw index 128.
  for (uint32_t seed = 70; seed < 80; ++seed) {
    qnMahjongGame game = DealtGame(seed);
    ASSERT_TRUE(qn::ArrangeDeal(game, 0, 1, 5));
    std::map<int, int> kinds = DealtKinds(game, 1);
    const int first = qn::NextKind(qn::TileKind(qn::TileAtDrawIndex(game, 130)));
    const int second = qn::NextKind(qn::TileKind(qn::TileAtDrawIndex(game, 128)));
    // Two indicators can point at the same kind. It is then counted once, and 4 is the most that
    // can be asked because a kind has four tiles; otherwise the two groups must total 6.
    EXPECT_GE(kinds[first] + (first == second ? 0 : kinds[second]), first == second ? 4 : 6) << seed;
  }
}

TEST(MahjongArrangement, LimitHandShapeOfTheLowestValueIsTenOrphans) {
  for (uint32_t seed = 80; seed < 90; ++seed) {
    qnMahjongGame game = DealtGame(seed);
    ASSERT_TRUE(qn::ArrangeDeal(game, 7, 1, 1));
    // Terminals and honours make thirteen kinds. Size 1 counts different kinds, so duplicates do
    // not help to reach ten.
    EXPECT_GE(KindsWithAtLeast(DealtKinds(game, 1), 1, IsOrphan), 10) << seed;
  }
}

TEST(MahjongArrangement, PlayerZeroTakesFromTheOtherSeatsDeals) {
  qnMahjongGame game = DealtGame(91);
  // Move every honour of the live wall into the other seats' starting tiles.
  std::vector<int> other_seats;
  for (int seat = 1; seat < 4; ++seat) {
    for (int k = 0; k < qn::kDealtTiles; ++k) other_seats.push_back(qn::DealDrawIndex(4, seat, k));
  }
  // Moves past slots that already hold an honour, including those just filled. The 28 honours of a
  // full set cannot use up the 39 slots of three seats.
  size_t next_free = 0;
  // Indexes 0 to 51 are the deal, and the last 14 of the 136 tiles lie beyond 121.
  for (int k = 52; k < 122; ++k) {
    if (!qn::IsHonourKind(qn::TileKind(qn::TileAtDrawIndex(game, k)))) continue;
    while (qn::IsHonourKind(qn::TileKind(qn::TileAtDrawIndex(game, other_seats[next_free])))) ++next_free;
    // The slot holds no honour, so position k is settled by one exchange.
    qn::ExchangeDrawIndexes(game, k, other_seats[next_free]);
  }
  const std::vector<uint32_t> before = SortedTiles(game);

  // Copied so that the computer seat and player 0 both start from the same prepared wall; game
  // stays unarranged for the comparison below.
  qnMahjongGame computer = game;
  ASSERT_TRUE(qn::ArrangeDeal(computer, 3, 1, 4));  // a computer seat finds no honour to take
  EXPECT_EQ(TilesWhere(DealtKinds(computer, 1), IsHonour), TilesWhere(DealtKinds(game, 1), IsHonour));

  ASSERT_TRUE(qn::ArrangeDeal(game, 3, 0, 4));
  EXPECT_EQ(SortedTiles(game), before);
  EXPECT_GE(KindsWithAtLeast(DealtKinds(game, 0), 3, IsHonour), 2);
  int honours_in_live_wall = 0;
  for (int k = 52; k < 122; ++k) honours_in_live_wall += qn::IsHonourKind(qn::TileKind(qn::TileAtDrawIndex(game, k)));
  EXPECT_EQ(honours_in_live_wall, 0);  // the honours came out of the other seats' deals
}

// A table made by hand: the given kinds with the given numbers of candidates.
void SetTable(qnMahjongGame& game, const std::map<int, int>& counts) {
  // Resetting the counts is enough: draw indexes left from an earlier table lie past the count.
  for (qnMahjongKindCandidates& entry : game.kind_candidates) entry.count = 0;
  // Runs on across kinds so that no two candidates share an index: {4, 3}, {20, 2} gives kind 4
  // the indexes 60 to 62 and kind 20 the indexes 63 and 64.
  int draw_index = 60;
  for (const auto& [kind, count] : counts) {
    for (int i = 0; i < count; ++i) game.kind_candidates[kind].draw_indexes[i] = draw_index++;
    game.kind_candidates[kind].count = count;
  }
}

TEST(MahjongCollectGroups, AKindShortOfATripletGivesAPairInstead) {
  qnMahjongGame game;
  SetTable(game, {{4, 3}, {20, 2}, {50, 1}});
  std::vector<int> wanted, kinds;
  // Two groups of three are wanted but kind 4 alone has three candidates, so the second group
  // falls back to the pair of kind 20: 3 + 2 = 5 tiles.
  qn::CollectGroups(game, 3, 2, wanted, &kinds);
  EXPECT_EQ(kinds, (std::vector<int>{4, 20}));
  EXPECT_EQ(wanted.size(), 5u);
  EXPECT_EQ(game.kind_candidates[4].count, 0);
  EXPECT_EQ(game.kind_candidates[20].count, 0);
  EXPECT_EQ(game.kind_candidates[50].count, 1);
}

TEST(MahjongCollectGroups, AnEmptyOrShortListIsNeverIndexedPastItsEnd) {
  qnMahjongGame game;
  SetTable(game, {});
  std::vector<int> wanted;
  qn::CollectGroups(game, 3, 2, wanted);  // no kind at any size
  EXPECT_TRUE(wanted.empty());
  SetTable(game, {{33, 2}});
  qn::CollectGroups(game, 2, 4, wanted);  // four pairs wanted, one kind there
  EXPECT_EQ(wanted.size(), 2u);
  SetTable(game, {{1, 1}});
  qn::CollectSingles(game, 13, 3, wanted);
  // The list is added to, not cleared: two tiles from the call before and the one single there is.
  EXPECT_EQ(wanted.size(), 3u);
}

TEST(MahjongCollectGroups, ALongEnoughListDrawsTwoValuesPerKind) {
  // One exchange and one pick per kind: seeded deals depend on this count.
  qnMahjongGame game;
  game.random.Seed(8);
  SetTable(game, {{0, 1}, {1, 1}, {2, 1}, {3, 1}, {4, 1}});
  std::vector<int> wanted;
  qn::CollectGroups(game, 1, 3, wanted);
  EXPECT_EQ(wanted.size(), 3u);
  qn::MahjongRandom reference;
  reference.Seed(8);
  // Three groups at two values each make six draws. The seventh value then matches only if
  // CollectGroups left the generator at the same point.
  for (int i = 0; i < 6; ++i) reference.Next();
  EXPECT_EQ(game.random.Next(), reference.Next());
}

TEST(MahjongCollectGroups, UnavailableKindsAreSkippedAndRestored) {
  qnMahjongGame game;
  SetTable(game, {{0, 2}, {48, 2}});
  qn::KeepOnlyKinds(game, [](int kind) { return qn::IsHonourKind(kind); });
  std::vector<int> wanted, kinds;
  qn::CollectGroups(game, 2, 2, wanted, &kinds);
  // Two pairs were asked for, but the hidden kind 0 is not used to make up the number.
  EXPECT_EQ(kinds, (std::vector<int>{48}));
  qn::RestoreKinds(game);
  EXPECT_EQ(game.kind_candidates[0].count, 2);
}

TEST(MahjongAutomaticArrangement, ComputerPlayersArrangeByCharacter) {
  // Character 3 has no arrangement: the walls stay as they are.
  qnMahjongGame game = DealtGame(120);
  for (int p = 0; p < 4; ++p) game.live_setup[qn::kSetupCharacterTypes + p] = 3;
  // Set beforehand so that the check below can see it being cleared.
  game.arranged_for_player0 = 1;
  const std::vector<uint32_t> before = WallTiles(game);
  qn::ArrangeComputerPlayers(game);
  EXPECT_EQ(WallTiles(game), before);
  // Players 1 to 3 are marked as arranged even though no tile moved.
  EXPECT_EQ(game.arranged_seat_mask, 0b1110);
  EXPECT_EQ(game.arranged_for_player0, 0);

  // Character 1 arranges one triplet; a seat already arranged is left alone.
  for (uint32_t seed = 121; seed < 126; ++seed) {
    qnMahjongGame triplets = DealtGame(seed);
    // The other players get the character without an arrangement, so a change in the walls comes
    // from player 2.
    for (int p = 0; p < 4; ++p) triplets.live_setup[qn::kSetupCharacterTypes + p] = 3;
    triplets.live_setup[qn::kSetupCharacterTypes + 2] = 1;
    qnMahjongGame skipped = triplets;
    skipped.arranged_seat_mask = 1 << 2;
    // Taken from the copy before either call, so it serves as the starting wall for both games.
    const std::vector<uint32_t> untouched = WallTiles(skipped);
    qn::ArrangeComputerPlayers(skipped);
    EXPECT_EQ(WallTiles(skipped), untouched);
    qn::ArrangeComputerPlayers(triplets);
    EXPECT_NE(WallTiles(triplets), untouched);
    EXPECT_GE(KindsWithAtLeast(DealtKinds(triplets, qn::SeatOf(triplets, 2)), 3), 1) << seed;
  }
}

TEST(MahjongAutomaticArrangement, UnknownCharactersPlayAsTheFirstAndTwoPlayersArrangeOne) {
  qnMahjongGame game = DealtGame(130, 2);
  game.live_setup[qn::kSetupCharacterTypes + 1] = 57;  // read as character 0: flush with honours
  const std::vector<uint32_t> before = WallTiles(game);
  qn::ArrangeComputerPlayers(game);
  // With two players, player 1 is the one computer player, hence a single bit.
  EXPECT_EQ(game.arranged_seat_mask, 0b10);
  EXPECT_NE(WallTiles(game), before);
}

}  // namespace
}  // namespace qvrtest
