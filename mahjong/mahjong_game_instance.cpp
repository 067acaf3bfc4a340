/*
 * Two function-local statics do the work: the first call constructs the game and seeds its
 * generator, and later calls return it without reseeding.
 */
#include "mahjong/mahjong_game_instance.h"

#include "mahjong/mahjong_game.h"
#include "platform/os/clock.h"

namespace qn {

qnMahjongGame& ProcessMahjongGame() {
  static qnMahjongGame game;
  static const bool seeded = [] {
    const pf::LocalTime now = pf::GetLocalTime();
    game.random.Seed(PackedTimeSeed(now.year, now.month, now.day, now.hour, now.minute, now.second));
    return true;
  }();
  (void)seeded;
  return game;
}

}  // namespace qn
