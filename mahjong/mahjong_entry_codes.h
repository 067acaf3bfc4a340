// The codes of the mahjong game's two entry points. Scripts send these
// numbers, so they are fixed; the expected commands 10003 and 10004 also
// stand in the state machine's next state while the game waits for them.
#pragma once

#include <cstdint>

namespace qn {

enum MahjongCommand : int32_t {
  kMahjongCommandSetup = 10001,
  kMahjongCommandStart = 10002,
  kMahjongCommandShuffle = 10003,
  kMahjongCommandDice = 10004,
  kMahjongCommandArrangeDeal = 10005,
  kMahjongCommandDiscard = 10006,
  kMahjongCommandChooseOption = 10007,
  kMahjongCommandFilterOptions = 10008,
  kMahjongCommandSetPointChanges = 10009,
  kMahjongCommandArmAbility = 10010,
  kMahjongCommandDisarmAbilities = 10011,
  kMahjongCommandSelectTurnAction = 10012,
  kMahjongCommandFindClaims = 10013,
  kMahjongCommandFindClaimsOnDiscard = 10014,
  kMahjongCommandNothing = 10015,
  kMahjongCommandSwapTiles = 10016,
  kMahjongCommandSortHands = 10017,
};

enum MahjongQuery : int32_t {
  kMahjongQueryStep = 0,
  kMahjongQueryPlayerCount = 1,
  kMahjongQueryCurrentPlayer = 2,
  kMahjongQueryOptionKinds = 3,
  kMahjongQueryOptions = 4,
  kMahjongQueryWallSide = 5,
  kMahjongQueryDiscards = 6,
  kMahjongQueryHand = 7,
  kMahjongQueryMeldTiles = 8,
  kMahjongQueryMeldKind = 9,
  kMahjongQueryMeldCount = 10,
  kMahjongQueryDeadWall = 11,
  kMahjongQueryDoraIndicatorCount = 12,
  kMahjongQueryReadyDeclared = 13,
  kMahjongQueryReadyHand = 14,
  kMahjongQueryWinItems = 15,
  kMahjongQueryWinScore = 16,
  kMahjongQueryWaitsAfterDiscard = 17,
  kMahjongQueryPoints = 18,
  kMahjongQueryPointChanges = 19,
  kMahjongQueryRanks = 20,
  kMahjongQueryRoundInfo = 21,
  kMahjongQuerySeats = 22,
  kMahjongQueryTilesLeft = 23,
  kMahjongQueryRepeatCount = 24,
  kMahjongQueryDepositCount = 25,
  kMahjongQueryComputerDiscard = 26,
  kMahjongQueryArmedAbilities = 27,
  kMahjongQueryPendingKinds = 28,
  kMahjongQueryPendingActions = 29,
  kMahjongQueryPendingPlaces = 30,
  kMahjongQueryAbilities = 31,
  kMahjongQueryLastDecomposition = 32,
};

}  // namespace qn
