// The numbered states a hand of mahjong runs through. Every poll runs one
// step and answers with the code of the state it ran, so scripts know these
// numbers; they are fixed.
#pragma once

#include <cstdint>

namespace qn {

enum MahjongState : int32_t {
  // The deal.
  kStateDealStart = 20001,
  kStateComputerArrangements = 20002,
  kStateDealerFirst = 20003,
  kStateDealTurn = 20004,
  kStateDealDone = 20005,
  kStateHandsSorted = 20006,
  // The player who moved tiles, then that player's hand sorted.
  kStatePlayerMoved = 20007,
  kStatePlayerHandSorted = 20008,
  kStateBeforeFirstIndicator = 20009,
  kStateFirstIndicator = 20010,
  // Indicators turned over after a quad.
  kStateRevealIndicators = 20011,
  kStateIndicatorsRevealed = 20012,
  // A player's turn.
  kStateTurnStart = 20013,
  kStateDraw = 20014,
  kStateBeforeReplacementDraw = 20015,
  kStateReplacementDraw = 20016,
  kStateBeforeDiscard = 20017,
  kStateDiscard = 20018,
  kStateAfterDraw = 20019,
  kStateOwnTurnOptions = 20020,
  kStateClaimsOnDiscard = 20021,
  kStateOwnCode22 = 20022,
  kStateClaimChosen = 20023,
  kStateClaimsOnAddedTile = 20024,
  kStateRobbingChosen = 20025,
  kStateSelfDrawnWin = 20026,
  kStateReadyDiscard = 20027,
  kStateReadyDeclared = 20028,
  kStateSelfDrawnScored = 20029,
  kStateConcealedQuad = 20030,
  kStateConcealedQuadMade = 20031,
  kStateAddedQuad = 20032,
  kStateAddedQuadMade = 20033,
  kStateWinOnDiscard = 20034,
  kStateWinOnDiscardTaken = 20035,
  kStateTripletClaim = 20036,
  kStateTripletMade = 20037,
  kStateQuadClaim = 20038,
  kStateQuadMade = 20039,
  kStateRunClaim = 20040,
  kStateRunMade = 20041,
  kStateBeforeDiscardChoice = 20042,
  kStateAwaitDiscard = 20043,
  kStateReadyAutoDiscard = 20044,
  kStateClaimsDone = 20045,
  kStateTurnEnd = 20046,
  kStateExhaustiveDraw = 20047,
  kStateAbortiveDraw = 20048,
  kStateWin = 20049,
  kStateWinScored = 20050,
  kStateWinPayments = 20051,
  kStateWinPaid = 20052,
  kStateRepeatPayments = 20053,
  kStateRepeatPaid = 20054,
  kStateDepositPayments = 20055,
  kStateDepositsPaid = 20056,
  kStateDrawPayments = 20057,
  kStateDrawPaid = 20058,
  kStateNextHand = 20059,
  kStateGameOver = 20060,
  kStatePop = 20061,
  kStateHandEnd = 20062,
  kStateAnnounceAbilities = 20063,
  kStateAbilitiesAct = 20064,
  kStateBeforeDraw = 20065,
  kStateAnyDiscardClaims = 20066,
  kStateAnyTripletClaim = 20067,
  kStateAnyTripletMade = 20068,
  kStateAnyQuadClaim = 20069,
  kStateAnyQuadMade = 20070,
  kStateAnyRunClaim = 20071,
  kStateAnyRunMade = 20072,
};

// Abortive-draw kinds the event of 20048 carries.
constexpr int32_t kAbortFourQuadsBySeveral = 3;
constexpr int32_t kAbortFifthQuad = 5;

}  // namespace qn
