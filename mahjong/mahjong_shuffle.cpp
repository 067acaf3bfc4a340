/*
 * Lays a hand's walls from a random order of tile identities, then clears what the last hand left
 * and waits for the dice.
 */
#include "mahjong/mahjong_shuffle.h"

#include <utility>

#include "mahjong/mahjong_game.h"

namespace qn {

uint32_t TileWordOfIdentity(const qnMahjongGame& game, int identity) {
  const int kind_index = identity / 4, suit = kind_index / 9, number = kind_index % 9, copy = identity % 4;
  uint32_t word = MakeTileWord(suit, number, copy);
  // Numbers count from zero, so 4 is a five: identity 17 is suit 0, copy 1, and turns red when
  // that suit has at least two red fives.
  if (suit < kHonourSuit && number == 4 && copy < game.live_setup[kSetupRedFives + suit]) word |= kTileRedFive;
  return word;
}

void ShuffleWalls(qnMahjongGame& game) {
  int order[kTileCount];
  for (int i = 0; i < kTileCount; ++i) order[i] = i;
  for (int i = 0; i < kTileCount; ++i) std::swap(order[i], order[game.random.Next() % kTileCount]);
  for (int side = 0; side < kWallSides; ++side) {
    for (int i = 0; i < kWallSideTiles; ++i) {
      game.walls[side].tiles[i] = TileWordOfIdentity(game, order[side * kWallSideTiles + i]);
    }
    game.walls[side].count = kWallSideTiles;
  }
  ResetForNewHand(game);
  game.next_state = kMahjongCommandDice;
}

void ResetForNewHand(qnMahjongGame& game) {
  game.state_stack.clear();
  game.pending_actions.clear();
  // The deal passes on unless a dealer's win, a ready dealer at an exhaustive draw or an abortive
  // draw clears this.
  game.dealer_passes = 1;
  game.win_happened = 0;
  game.reveal_pending = 0;
  game.pending_reveals = 0;
  game.ready_player_this_turn = -1;
  for (int p = 0; p < kMaxPlayers; ++p) {
    ResetPlayerForHand(game.players[p]);
    game.discards[p].count = 0;
  }
  game.tiles_left = PlayerCount(game) == 2 ? 61 : kLiveWallDrawIndexes;
  game.dead_wall_available = -1;
  game.added_quad_tile = -1;
  game.quad_robbing = 0;
}

}  // namespace qn
