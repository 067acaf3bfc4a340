// Which tiles a hand waits on, and whether a discard may be won on.
#pragma once

#include <cstdint>
#include <vector>

#include "mahjong/mahjong_win_evaluation.h"

struct qnMahjongGame;

namespace qn {

// The kinds a 13-tile hand (concealed tiles plus three per meld) waits on,
// in kind order; a kind already held four times is no wait.
std::vector<int> WaitingKinds(const WinContext& context);

// Ready check of a player: 13 tiles that wait on something, or 14 that win.
bool IsReadyHand(qnMahjongGame& game, int player);

// The waits left when the player (holding 14) discards hand index i.
std::vector<int> WaitsAfterDiscard(qnMahjongGame& game, int player, int hand_index);

// Win check of a discarded tile for a player holding 13.
enum class DiscardWin : int { kNone = 0, kAllowed = 1, kWaitDiscarded = -1, kRunEndDiscarded = -2 };
DiscardWin CheckDiscardWin(qnMahjongGame& game, int player, uint32_t tile, WinResult* result = nullptr);

}  // namespace qn
