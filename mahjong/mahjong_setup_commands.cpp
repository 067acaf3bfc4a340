// The command entry, with the commands that set up and start a game and
// the ones that work on the tiles directly. The state machine's commands
// are admitted by its own gate.
#include <algorithm>
#include <utility>

#include "mahjong/mahjong_entry.h"
#include "mahjong/mahjong_game.h"
#include "mahjong/mahjong_state_machine.h"

namespace qn {

namespace {

using CommandValues = std::vector<int32_t>;

// Commands that only answer done or refused leave the vector as it came:
// a script sends the setup and the start with one vector.
int Done(CommandValues&, int result) { return result; }

int SetupPlayerCount(const qnMahjongGame& game) { return game.setup[kSetupPlayerCount] == 2 ? 2 : 4; }

// Pairs of key and value; keys 3, 4 and 5 carry more than one value. A pair
// cut short by the end of the vector is ignored.
int Setup(qnMahjongGame& game, CommandValues& values) {
  const size_t size = values.size();
  size_t i = 0;
  while (i + 1 < size) {
    const int32_t key = values[i];
    switch (key) {
      case 0:
        game.setup[kSetupPlayerCount] = values[i + 1] == 2 ? 2 : 4;
        i += 2;
        break;
      case 1:
        game.setup[kSetupRoundLimit] = values[i + 1];
        i += 2;
        break;
      case 2:
        game.setup[kSetupFirstDealer] = values[i + 1];
        i += 2;
        break;
      case 3:
        if (i + 3 >= size) return Done(values, 1);
        for (int suit = 0; suit < 3; ++suit) game.setup[kSetupRedFives + suit] = values[i + 1 + suit];
        i += 4;
        break;
      case 4:
      case 5: {
        if (i + 2 >= size) return Done(values, 1);
        const int32_t player = values[i + 1];
        if (player >= 0 && player < SetupPlayerCount(game)) {
          game.setup[(key == 4 ? kSetupCharacterTypes : kSetupStartingPoints) + player] = values[i + 2];
        }
        i += 3;
        break;
      }
      default: i += 2; break;
    }
  }
  return Done(values, 1);
}

int Start(qnMahjongGame& game, CommandValues& values) {
  std::copy(std::begin(game.setup), std::end(game.setup), game.live_setup);
  game.live_setup[kSetupPlayerCount] = game.live_setup[kSetupPlayerCount] == 2 ? 2 : 4;
  const int n = PlayerCount(game);
  // The dealer indexes the players: a first dealer from the script is
  // brought into the game's seats.
  game.first_dealer = NonNegativeModulo(game.live_setup[kSetupFirstDealer], n);
  game.dealer = game.first_dealer;
  game.round_wind = 0;
  game.hand_in_round = 0;
  game.repeat_count = 0;
  game.deposits = 0;
  game.round_limit = game.live_setup[kSetupRoundLimit];
  for (int p = 0; p < kMaxPlayers; ++p) {
    game.points[p] = game.live_setup[kSetupStartingPoints + p];
    game.point_changes[p] = 0;
  }
  game.tiles_left = n == 2 ? 61 : kLiveWallDrawIndexes;
  game.next_state = kMahjongCommandShuffle;
  return Done(values, 1);
}

// The tile a location word names, or null when there is none there or it
// is a discard another player has claimed.
uint32_t* SwappableTile(qnMahjongGame& game, int32_t location_word) {
  const TileLocation at = UnpackLocation(static_cast<uint32_t>(location_word));
  if (at.area == static_cast<uint32_t>(TileArea::kWall)) {
    if (at.owner >= kWallSides || at.index >= std::clamp(game.walls[at.owner].count, 0, kWallSideTiles)) {
      return nullptr;
    }
    return &game.walls[at.owner].tiles[at.index];
  }
  if (!IsPlayer(game, at.owner)) return nullptr;
  if (at.area == static_cast<uint32_t>(TileArea::kDiscards)) {
    qnMahjongDiscards& list = game.discards[at.owner];
    if (at.index >= std::clamp(list.count, 0, kMaxDiscards) || (list.tiles[at.index] & kTileClaimed)) return nullptr;
    return &list.tiles[at.index];
  }
  if (at.area == static_cast<uint32_t>(TileArea::kHand)) {
    qnMahjongPlayer& player = game.players[at.owner];
    if (at.index >= std::clamp(player.hand_count, 0, kMaxHandTiles)) return nullptr;
    return &player.hand[at.index];
  }
  return nullptr;
}

int SwapTiles(qnMahjongGame& game, CommandValues& values) {
  if (values.size() != 2) return Done(values, 0);
  uint32_t* first = SwappableTile(game, values[0]);
  uint32_t* second = SwappableTile(game, values[1]);
  if (!first || !second) return Done(values, 0);
  std::swap(*first, *second);
  return Done(values, 1);
}

}  // namespace

int MahjongCommand(qnMahjongGame& game, int32_t code, CommandValues& values) {
  switch (code) {
    case kMahjongCommandSetup: return Setup(game, values);
    case kMahjongCommandStart: return Start(game, values);
    case kMahjongCommandNothing: return Done(values, 1);
    case kMahjongCommandSwapTiles: return SwapTiles(game, values);
    case kMahjongCommandSortHands:
      for (qnMahjongPlayer& player : game.players) SortHand(player);
      return Done(values, 1);
    default:
      // The commands of the hand's course are admitted by the state machine.
      return MahjongHandCommand(game, code, values);
  }
}

}  // namespace qn
