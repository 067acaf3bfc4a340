// The commands of a hand's course. Each is admitted only by the state the
// machine waits in (the next state) or the state the last poll ran (the
// running state); a refused command answers 0 and changes nothing.
#include <algorithm>

#include "mahjong/mahjong_abilities.h"
#include "mahjong/mahjong_arrangements.h"
#include "mahjong/mahjong_game.h"
#include "mahjong/mahjong_shuffle.h"
#include "mahjong/mahjong_state_machine.h"
#include "mahjong/mahjong_states.h"
#include "mahjong/mahjong_table_moves.h"

namespace qn {

namespace {

using CommandValues = std::vector<int32_t>;

// Overwrites the caller's argument vector with one value, so the count travels back where the
// arguments came in. The returned 1 means the command was accepted, even when the count is 0.
int AnswerCount(CommandValues& values, int32_t answer) {
  values.assign(1, answer);
  return 1;
}

// Player indexes from a script name a seat of the game: 0 to n-1.
bool ValidPlayer(const qnMahjongGame& game, int32_t player) { return IsPlayer(game, player); }

// Only records the chosen index and moves the machine on; the hand itself is not touched here.
int Discard(qnMahjongGame& game, const CommandValues& values) {
  if (game.next_state != kStateOwnTurnOptions && game.next_state != kStateAwaitDiscard) return 0;
  if (values.empty() || !IsPlayer(game, game.current_player)) return 0;
  const int count = std::clamp(game.players[game.current_player].hand_count, 0, kMaxHandTiles);
  int32_t index = values[0];
  // A negative index means the last tile of the hand: with 14 tiles, -1 becomes 13. An empty hand
  // still gives -1 here and is refused by the next test.
  if (index < 0) index = count - 1;
  if (index < 0 || index >= count) return 0;
  game.chosen_discard = index;
  game.next_state = kStateBeforeDiscard;
  return 1;
}

// Not a pure lookup: for a ready declaration it also stores the discard that the option carries as
// its index C, so that the choice and its tile are set together.
int32_t OwnTurnChoiceState(qnMahjongGame& game, uint32_t option) {
  switch (OptionKind(option)) {
    case kOptionAddedQuad: return kStateAddedQuad;
    case kOptionConcealedQuad: return kStateConcealedQuad;
    case kOptionReady: game.chosen_discard = OptionIndexC(option); return kStateReadyDeclared;
    case kOptionSelfDrawnWin: return kStateSelfDrawnWin;
    default: return kStateBeforeDiscardChoice;
  }
}

int32_t DiscardChoiceState(uint32_t option) {
  switch (OptionKind(option)) {
    case kOptionClaimTriplet: return kStateTripletClaim;
    case kOptionClaimQuad: return kStateQuadClaim;
    case kOptionClaimRun: return kStateRunClaim;
    case kOptionWinOnDiscard: return kStateWinOnDiscard;
    default: return kStateTurnEnd;
  }
}

// Player 0's choice on a discard (or on the tile added to a quad) replaces
// whatever the computer players claimed: the player's claim is the one
// honoured.
int ChooseOnDiscard(qnMahjongGame& game, uint32_t option) {
  if (game.running_state == kStateClaimsOnAddedTile) {
    // Only a win can be made on a tile added to a quad; anything else lets
    // the quad stand.
    const bool win = OptionKind(option) == kOptionWinOnDiscard;
    if (win) {
      game.pending_actions.assign(1, option);
    } else {
      // An empty list leaves no claim on the added tile, including those the computer players had
      // made.
      game.pending_actions.clear();
    }
    game.next_state = win ? kStateWinOnDiscard : kStateRobbingChosen;
    return 1;
  }
  // Without computer claims the discard's state went on towards the turn's
  // end; player 0's choice takes that course back.
  if (game.next_state == kStateClaimsDone && !game.state_stack.empty() && game.state_stack.back() == kStateTurnEnd) {
    game.state_stack.pop_back();
  }
  game.pending_actions.assign(1, option);
  // An option of any kind but the four claims leads to kStateTurnEnd, with that option still
  // stored as the single pending action.
  game.next_state = DiscardChoiceState(option);
  return 1;
}

// Checks the index against player 0's options as they stand now, so after FilterOptions it counts
// within the shortened list. The state that last ran then decides whether the choice belongs to
// the player's own turn or to another tile on the table.
int ChooseOption(qnMahjongGame& game, const CommandValues& values) {
  const int32_t running = game.running_state;
  if (running != kStateOwnTurnOptions && running != kStateClaimsOnDiscard && running != kStateClaimsOnAddedTile) {
    return 0;
  }
  const std::vector<uint32_t>& options = game.players[0].options;
  if (values.empty() || values[0] < 0 || static_cast<size_t>(values[0]) >= options.size()) return 0;
  const uint32_t option = options[static_cast<size_t>(values[0])] & ~0xffu;  // player 0 in the low byte
  if (running == kStateOwnTurnOptions) {
    // The own-turn state also runs for the other players, and during their turns player 0 has
    // nothing to choose.
    if (game.current_player != 0) return 0;
    game.pending_actions.assign(1, option);
    game.next_state = OwnTurnChoiceState(game, option);
    return 1;
  }
  return ChooseOnDiscard(game, option);
}

// Rebuilds the options from the unfiltered list each time, so a second filter does not narrow the
// first but replaces it. An option stays when it shares at least one bit with the mask.
int FilterOptions(qnMahjongGame& game, CommandValues& values) {
  if (game.running_state != kStateOwnTurnOptions && game.running_state != kStateClaimsOnDiscard) return 0;
  if (values.size() < 2 || !ValidPlayer(game, values[0])) return 0;
  const uint32_t mask = static_cast<uint32_t>(values[1]);
  // Option kinds lie above the low 16 bits, so a mask without any higher bit names no kind. The
  // unsigned cast matters here: -1 becomes 0xffffffff and passes instead of counting as a small
  // number.
  if (mask <= 0xffffu) return 0;
  qnMahjongPlayer& p = game.players[values[0]];
  // Refused before the clear below, so the current options stay as they are.
  if (p.unfiltered_options.empty()) return 0;
  p.options.clear();
  for (uint32_t option : p.unfiltered_options) {
    if (option & mask) p.options.push_back(option);
  }
  return AnswerCount(values, static_cast<int32_t>(p.options.size()));
}

// Takes exactly one value per player, and only while one of the four payment states is the last
// that ran. In a game of two, a list of four is refused, and the entries of players 2 and 3 are
// left alone.
int SetPointChanges(qnMahjongGame& game, const CommandValues& values) {
  const int32_t running = game.running_state;
  if (running != kStateWinPayments && running != kStateRepeatPayments && running != kStateDepositPayments &&
      running != kStateDrawPayments) {
    return 0;
  }
  const int n = PlayerCount(game);
  if (values.size() != static_cast<size_t>(n)) return 0;
  for (int p = 0; p < n; ++p) game.point_changes[p] = values[static_cast<size_t>(p)];
  return 1;
}

// Accepts two layouts: a single value is an ability of the current player, while two values are
// the player and then the ability. So {3} arms ability 3 for whoever is to move, and {1, 3} arms
// it for player 1.
int ArmAbilityCommand(qnMahjongGame& game, const CommandValues& values) {
  if (values.empty()) return 0;
  const int32_t player = values.size() >= 2 ? values[0] : game.current_player;
  const int32_t ability = values.size() >= 2 ? values[1] : values[0];
  if (!ValidPlayer(game, player)) return 0;
  return ArmAbility(game, player, ability) ? 1 : 0;
}

// Without a value the current player is meant.
int DisarmCommand(qnMahjongGame& game, const CommandValues& values) {
  const int32_t player = values.empty() ? game.current_player : values[0];
  if (!ValidPlayer(game, player)) return 0;
  return DisarmAbilities(game, player) ? 1 : 0;
}

// Picks one entry from the list that FindClaims left in pending_actions and makes it the only one,
// so a search has to come first and its numbering holds until the next search.
int SelectTurnAction(qnMahjongGame& game, const CommandValues& values) {
  if (game.running_state != kStateAnyDiscardClaims) return 0;
  if (values.empty() || values[0] < 0 || static_cast<size_t>(values[0]) >= game.pending_actions.size()) return 0;
  // Taken by value, because the assign below replaces the vector's contents and must not be handed
  // a reference to one of its own elements.
  const uint32_t action = game.pending_actions[static_cast<size_t>(values[0])];
  int32_t next = 0;
  switch (OptionKind(action)) {
    case kOptionClaimTriplet: next = kStateAnyTripletClaim; break;
    case kOptionClaimQuad: next = kStateAnyQuadClaim; break;
    case kOptionClaimRun: next = kStateAnyRunClaim; break;
    // Leaves before anything is written, so the list stays available for another selection.
    default: return 0;
  }
  game.pending_actions.assign(1, action);
  game.next_state = next;
  return 1;
}

// Serves two commands with different layouts. Without on_one_discard the second value is the kind
// mask; with it the second value is the discard's position and an optional third is the mask,
// which otherwise admits every kind.
int FindClaims(qnMahjongGame& game, CommandValues& values, bool on_one_discard) {
  if (game.running_state != kStateAnyDiscardClaims) return 0;
  if (values.size() < 2 || !ValidPlayer(game, values[0])) return 0;
  uint32_t mask = 0xffffffffu;
  int position = -1;
  if (on_one_discard) {
    position = values[1];
    if (position < 0) return 0;
    if (values.size() >= 3) mask = static_cast<uint32_t>(values[2]);
  } else {
    mask = static_cast<uint32_t>(values[1]);
  }
  // Replaces the previous search result, so indexes taken from an earlier search no longer apply.
  game.pending_actions = ClaimsOnAnyDiscard(game, game.current_player, mask, position);
  return AnswerCount(values, static_cast<int32_t>(game.pending_actions.size()));
}

}  // namespace

// Sends each command code to its handler and answers 1 for accepted, 0 for refused or unknown. The
// values are both input and output: the filter and the two claim searches overwrite them with
// their count.
int MahjongHandCommand(qnMahjongGame& game, int32_t code, std::vector<int32_t>& values) {
  switch (code) {
    case kMahjongCommandShuffle:
      // The state that waits for the shuffle has the command's own code as its number, and the
      // same holds for the dice below.
      if (game.next_state != kMahjongCommandShuffle) return 0;
      ShuffleWalls(game);
      return 1;
    case kMahjongCommandDice:
      if (game.next_state != kMahjongCommandDice || values.size() < 2) return 0;
      // A die outside 1-6 changes nothing and next_state stays put, so the script can send the
      // dice again.
      if (!FillDrawOrder(game, values[0], values[1])) return 0;
      game.next_state = kStateDealStart;
      return 1;
    case kMahjongCommandArrangeDeal:
      // Both tests together mark one short window: the deal's start has run, but the computer
      // players' arrangements have not.
      if (game.running_state != kStateDealStart || game.next_state != kStateComputerArrangements) return 0;
      if (values.size() < 3) return 0;
      return ArrangeDeal(game, values[0], values[1], values[2]) ? 1 : 0;
    case kMahjongCommandDiscard: return Discard(game, values);
    case kMahjongCommandChooseOption: return ChooseOption(game, values);
    case kMahjongCommandFilterOptions: return FilterOptions(game, values);
    case kMahjongCommandSetPointChanges: return SetPointChanges(game, values);
    case kMahjongCommandArmAbility: return ArmAbilityCommand(game, values);
    case kMahjongCommandDisarmAbilities: return DisarmCommand(game, values);
    case kMahjongCommandSelectTurnAction: return SelectTurnAction(game, values);
    case kMahjongCommandFindClaims: return FindClaims(game, values, false);
    case kMahjongCommandFindClaimsOnDiscard: return FindClaims(game, values, true);
    default: return 0;
  }
}

}  // namespace qn
