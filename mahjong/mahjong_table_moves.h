// The moves of tiles on the table that the hand's states make: draws from
// the live wall and the dead wall, indicators turned over, discards, melds
// claimed or laid, each written into the event as tile triples (tile,
// where it came from, where it went).
#pragma once

#include <cstdint>
#include <vector>

struct qnMahjongGame;

namespace qn {

using MahjongEvent = std::vector<int32_t>;

// A tile word without the marks it carries on the table.
constexpr uint32_t TileFace(uint32_t word) { return word & 0x13ffu; }

// The next untaken tile from the live draw index (which advances past it)
// into the player's hand. The search stops after one probe per tile: when
// every tile is taken there is nothing to draw and the answer is false.
bool DrawLiveTile(qnMahjongGame& game, int player, MahjongEvent& event);
// The dealer's second tile of the last dealing turn: the first untaken tile
// from draw index `draw_index` on, without moving the live draw index.
bool DrawTileFrom(qnMahjongGame& game, int player, int draw_index, MahjongEvent& event);
// The next replacement tile of the dead wall into the player's hand.
void DrawReplacementTile(qnMahjongGame& game, int player, MahjongEvent& event);
// Turns over the next dora indicator; false when all five are turned.
bool TurnOverIndicator(qnMahjongGame& game, MahjongEvent& event);

// The current player discards the chosen hand tile (the last one when the
// choice is out of range); every other player's options on it are computed.
void DiscardChosenTile(qnMahjongGame& game, MahjongEvent& event);

// Builds the meld of a claim (triplet, quad or run option of `claimer`) on
// the discard at `discard_index` of `discarder`. False, nothing changed,
// when the option's hand tiles or the discard do not exist.
bool BuildClaimedMeld(qnMahjongGame& game, int claimer, uint32_t option, int discarder, int discard_index,
                      MahjongEvent& event);
// Lays a concealed quad (option c, c+1, c+2 and d) of the player.
bool LayConcealedQuad(qnMahjongGame& game, int player, uint32_t option, MahjongEvent& event);
// Adds hand tile c to the claimed triplet d; the tile is then on offer to
// the other players' wins.
bool AddToClaimedTriplet(qnMahjongGame& game, int player, uint32_t option, MahjongEvent& event);
// The tile of an added quad is no longer on offer.
void EndAddedTileOffer(qnMahjongGame& game);
// A win robs the added quad: its tile leaves the meld, which is the claimed
// triplet again, so the tile lies only in the winner's hand. Answers the tile.
uint32_t TakeRobbedTile(qnMahjongGame& game);

// Counts a quad of the player: an indicator to turn over, the quad count and
// the players who laid quads. True when this was the fifth quad of the hand.
bool CountQuad(qnMahjongGame& game, int player);

// The claims (triplet, quad, run) the player could make on any unclaimed
// discard of the other players, kinds limited by the mask, optionally on
// one discard position only (discarder × 64 + index, -1 for any). Each
// word carries the discard position in its low byte.
std::vector<uint32_t> ClaimsOnAnyDiscard(qnMahjongGame& game, int player, uint32_t kind_mask, int position);

}  // namespace qn
