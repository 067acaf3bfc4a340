// The computer players' decisions: which claim to make on a discard, what
// to do on the own turn, when to declare ready and which tile to discard.
// They are deterministic given the table.
#pragma once

#include <cstdint>
#include <vector>

#include "mahjong/mahjong_tiles.h"

struct qnMahjongGame;

namespace qn {

// A player's character type (0-19; any other value plays as 0) and the
// mask of triplet classes that character claims.
int CharacterType(const qnMahjongGame& game, int player);
uint32_t CharacterClaimMask(int character_type);

// For each kind, the copies the player has not seen: 4 less the unclaimed
// discards, every meld and the own hand.
void UnseenCounts(const qnMahjongGame& game, int player, int unseen[kKindCodeCount]);

// The sum, over the waits left after discarding hand index i, of the points
// of winning on the wait times its unseen copies.
int64_t DiscardExpectedValue(qnMahjongGame& game, int player, int hand_index);

// The option taken on a discard (from the player's options), or 0.
uint32_t ChooseClaim(qnMahjongGame& game, int player, uint32_t tile);
// The own-turn option taken, or 0 (the turn goes on to the discard).
uint32_t ChooseOwnTurnAction(qnMahjongGame& game, int player);
// The ready declaration chosen, or 0; sets the player's ready discard index.
uint32_t ChooseReadyDeclaration(qnMahjongGame& game, int player);
// The hand index the player discards.
int ChooseDiscard(qnMahjongGame& game, int player);
// Of the claims on any discard that ability 3 offers (option words whose
// low byte is discarder × 64 + discard index), the one that raises the
// value of the player's waits most, or -1; only in two-player games.
int ChooseAbilityClaim(qnMahjongGame& game, int player, const std::vector<uint32_t>& candidates);

}  // namespace qn
