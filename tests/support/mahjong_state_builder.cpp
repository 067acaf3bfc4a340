/*
 * Collects a described mahjong position through chained setters and writes it into a game in one
 * go. The setters only store values, parsing notation at once so that bad text fails the test
 * where it was written. Build then resets the game, lays the walls and draw order, and puts the
 * stored details on top. It changes nothing in the builder, so one builder can fill several games.
 */
#include "tests/support/mahjong_state_builder.h"

#include <gtest/gtest.h>

#include "mahjong/mahjong_shuffle.h"

namespace qvrtest {

MahjongStateBuilder& MahjongStateBuilder::Dealer(int player) {
  dealer_ = player;
  return *this;
}

MahjongStateBuilder& MahjongStateBuilder::RoundWind(int wind) {
  round_wind_ = wind;
  return *this;
}

MahjongStateBuilder& MahjongStateBuilder::CurrentPlayer(int player) {
  current_player_ = player;
  return *this;
}

// Each call parses with its own copy pool, so the same tile written for two players gets the same
// copy number. A second hand for a player replaces the first in Build, since entries are applied
// in order.
MahjongStateBuilder& MahjongStateBuilder::Hand(int player, const std::string& notation) {
  hands_.emplace_back(player, MahjongHand(notation));
  return *this;
}

MahjongStateBuilder& MahjongStateBuilder::Discards(int player, const std::string& notation) {
  discards_.emplace_back(player, MahjongTiles(notation));
  return *this;
}

// Takes a pointer to member, so one setter serves every uint8_t field of the player record.
MahjongStateBuilder& MahjongStateBuilder::Flag(int player, uint8_t qnMahjongPlayer::*flag, uint8_t value) {
  flags_.push_back({player, flag, value});
  return *this;
}

MahjongStateBuilder& MahjongStateBuilder::Points(int player, int32_t points) {
  points_.emplace_back(player, points);
  return *this;
}

MahjongStateBuilder& MahjongStateBuilder::BonusHan(int player, int32_t han) {
  bonus_han_.emplace_back(player, han);
  return *this;
}

MahjongStateBuilder& MahjongStateBuilder::RedFives(int suit0, int suit1, int suit2) {
  red_fives_[0] = suit0;
  red_fives_[1] = suit1;
  red_fives_[2] = suit2;
  return *this;
}

MahjongStateBuilder& MahjongStateBuilder::TilesLeft(int32_t tiles) {
  tiles_left_ = tiles;
  return *this;
}

MahjongStateBuilder& MahjongStateBuilder::LastDiscardKind(int32_t kind) {
  last_discard_kind_ = kind;
  return *this;
}

MahjongStateBuilder& MahjongStateBuilder::Indicators(const std::string& notation, const std::string& beneath) {
  indicators_ = MahjongTiles(notation);
  beneath_ = MahjongTiles(beneath);
  // Reported here, but the lists are kept; Build cuts them to size itself.
  if (indicators_.size() > qn::kMaxDoraIndicators || beneath_.size() > indicators_.size()) {
    ADD_FAILURE() << "at most five indicators, and no more tiles beneath than indicators";
  }
  return *this;
}

// The order matters: setup values and dealer come first, then the reset for a new hand, and the
// position last so that the reset cannot undo it.
void MahjongStateBuilder::Build(qnMahjongGame& game) const {
  // Any count other than 2 becomes 4.
  game.live_setup[qn::kSetupPlayerCount] = players_ == 2 ? 2 : 4;
  game.setup[qn::kSetupPlayerCount] = game.live_setup[qn::kSetupPlayerCount];
  for (int suit = 0; suit < 3; ++suit) game.live_setup[qn::kSetupRedFives + suit] = red_fives_[suit];
  game.first_dealer = dealer_;
  game.dealer = dealer_;
  game.round_wind = round_wind_;
  qn::ResetForNewHand(game);
  for (int side = 0; side < qn::kWallSides; ++side) {
    for (int i = 0; i < qn::kWallSideTiles; ++i) {
      // Identities run on from side to side, so side 1 begins at kWallSideTiles. The walls are
      // laid in plain order, without a shuffle.
      game.walls[side].tiles[i] = qn::TileWordOfIdentity(game, side * qn::kWallSideTiles + i);
    }
    game.walls[side].count = qn::kWallSideTiles;
  }
  qn::FillDrawOrder(game, 3, 4);
  game.current_player = current_player_;
  game.tiles_left = tiles_left_;
  game.last_discard_kind = last_discard_kind_;

  for (const auto& [player, spec] : hands_) {
    qnMahjongPlayer& record = game.players[player];
    record.hand_count = 0;
    for (uint32_t tile : spec.tiles) {
      // Tiles beyond kMaxHandTiles are dropped without a failure.
      if (record.hand_count < qn::kMaxHandTiles) record.hand[record.hand_count++] = tile;
    }
    // The winning tile goes in last and is also noted as the last drawn, which the plain tiles
    // never are.
    if (spec.has_winning_tile && record.hand_count < qn::kMaxHandTiles) {
      record.hand[record.hand_count++] = spec.winning_tile;
      record.last_drawn = spec.winning_tile;
    }
    record.meld_count = static_cast<int32_t>(spec.melds.size());
    // The parser has already refused more than kMaxMelds, so no bound is checked here.
    for (size_t m = 0; m < spec.melds.size(); ++m) record.melds[m] = spec.melds[m];
  }
  for (const auto& [player, tiles] : discards_) {
    // Discards go through the game's own function one by one, in the order written.
    for (uint32_t tile : tiles) qn::AddDiscard(game, player, tile | qn::kTileTurnedOver);
  }
  for (const PlayerFlag& flag : flags_) game.players[flag.player].*(flag.flag) = flag.value;
  for (const auto& [player, points] : points_) game.points[player] = points;
  for (const auto& [player, han] : bonus_han_) game.players[player].bonus_han = han;
  for (size_t i = 0; i < indicators_.size() && i < qn::kMaxDoraIndicators; ++i) {
    const int at = static_cast<int>(i);
    // Writes over the wall tile at that draw index, so the draw order must be filled by now. The
    // indicator is marked as turned over; the tile beneath it is not.
    qn::TileAtDrawIndex(game, qn::IndicatorDrawIndex(at, false)) = indicators_[i] | qn::kTileTurnedOver;
    if (i < beneath_.size()) qn::TileAtDrawIndex(game, qn::IndicatorDrawIndex(at, true)) = beneath_[i];
  }
  game.dora_indicators = static_cast<int32_t>(std::min<size_t>(indicators_.size(), qn::kMaxDoraIndicators));
}

}  // namespace qvrtest
