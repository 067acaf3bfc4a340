// Character abilities of two-player games: when a computer player's ability
// arms itself, and what each ability does to the wall or the other player.
#pragma once

#include <cstdint>

struct qnMahjongGame;

namespace qn {

enum MahjongAbility : int {
  kAbilityDrawWait = 0,         // the next normal draw brings a waiting tile
  kAbilityQuadIndicator = 1,    // a quad turns up an indicator of its own kind
  kAbilityBonusHan = 2,         // one more han on the next win
  kAbilityClaimAnyDiscard = 3,  // any discard on the table may be claimed
  kAbilityExtraDraw = 4,        // one more tile when the wall runs out
  kAbilityAfterWin = 5,         // announced after another player's win
  kAbilityBarReady = 6,         // other players' ready declarations are undone and barred
  kAbilityBarCalls = 7,         // other players may no longer call
};

// Command 10010: arms an ability (and marks it to be announced). Abilities
// 2, 6 and 7 armed for player 0 act at once. False for a player outside
// the game or an ability outside 0-7.
bool ArmAbility(qnMahjongGame& game, int player, int ability);
// Command 10011: clears the armed byte of all eight abilities.
bool DisarmAbilities(qnMahjongGame& game, int player);

// Abilities 2, 6 and 7 armed for the player act (after their announcement).
void ApplyAnnouncedAbilities(qnMahjongGame& game, int player);

// The checks of a computer player in a two-player game; each arms the
// ability it fires for and answers whether it fired.
// At the start of the own turn: abilities 2, 4, 6, 7, the first that fires.
bool CheckTurnStartAbilities(qnMahjongGame& game, int player);
// Before the own draw: ability 3.
bool CheckBeforeDrawAbility(qnMahjongGame& game, int player);
// After another player's win of `gain` points: ability 5.
bool CheckAfterWinAbility(qnMahjongGame& game, int player, int winner, int32_t gain);
// On choosing a ready declaration: ability 0.
bool CheckReadyAbility(qnMahjongGame& game, int player);
// On an own quad or a quad claim: ability 1.
bool CheckQuadAbility(qnMahjongGame& game, int player);

// Ability 0 (and ability 4 on the last tile) at the player's draw: a tile
// the hand waits on is brought to the live draw index. Marks it used.
void FixDrawOnAWait(qnMahjongGame& game, int player, int ability);
// Ability 1 at a quad of the given kind: a tile of the kind before it goes
// to the next indicator position. Marks it used.
void TurnUpQuadIndicator(qnMahjongGame& game, int player, int quad_kind);

}  // namespace qn
