// The states of a hand, one function per group. A state's function does the
// state's work, sets the next state and answers whether the step goes on
// at once with it (continue) or ends and hands the event to the script.
#include "mahjong/mahjong_state_machine.h"

#include <algorithm>
#include <bit>

#include "mahjong/mahjong_abilities.h"
#include "mahjong/mahjong_arrangements.h"
#include "mahjong/mahjong_computer_player.h"
#include "mahjong/mahjong_game.h"
#include "mahjong/mahjong_options.h"
#include "mahjong/mahjong_settlement.h"
#include "mahjong/mahjong_states.h"
#include "mahjong/mahjong_table_moves.h"
#include "mahjong/mahjong_waits.h"
#include "mahjong/mahjong_win_evaluation.h"

namespace qn {

namespace {

constexpr bool kContinue = true;
constexpr bool kEnd = false;
// No chain of continuing states is longer than a handful; the bound keeps a
// poll finite whatever the stack holds.
constexpr int kMaxChainedStates = 32;
constexpr int kDealTilesPerTurn = 4;

int32_t EventWord(uint32_t word) { return static_cast<int32_t>(word); }

void Push(qnMahjongGame& game, int32_t state) { game.state_stack.push_back(state); }

// Resumes the state pushed last, so of two pushes the second one runs first. An empty stack ends
// the game instead of reading from nothing.
void Pop(qnMahjongGame& game) {
  if (game.state_stack.empty()) {
    game.next_state = kStateGameOver;
    return;
  }
  game.next_state = game.state_stack.back();
  game.state_stack.pop_back();
}

// Each step brings the current player into range before its state runs; the
// clamp says so where the compiler can see it.
qnMahjongPlayer& Current(qnMahjongGame& game) {
  return game.players[std::clamp(game.current_player, 0, kMaxPlayers - 1)];
}

// A pending action carries its player in the low byte; -1 stands for no action.
int PendingPlayer(const qnMahjongGame& game) {
  return game.pending_actions.empty() ? -1 : static_cast<int>(game.pending_actions.front() & 0xff);
}

bool HasAbilitiesToAnnounce(const qnMahjongPlayer& p) {
  return std::any_of(std::begin(p.abilities), std::end(p.abilities),
                     [](const qnMahjongAbility& a) { return a.to_announce != 0; });
}

// Player 0's option kinds and words, which the script answers.
void AddPlayer0Options(qnMahjongGame& game, MahjongEvent& event) {
  const qnMahjongPlayer& p0 = game.players[0];
  event.push_back(EventWord(p0.option_kinds));
  for (uint32_t option : p0.options) event.push_back(EventWord(option));
}

// The discarder of the win being scored, -1 for a self-drawn win.
int WinDiscarder(const qnMahjongGame& game) {
  // OwnTurnOptions leaves self_drawn at 1 and WinOnDiscardTaken sets it to 0, so this answer holds
  // once the winner has become the current player. For a robbed quad the payer is the player who
  // added the tile, not the last discarder.
  if (game.players[game.current_player].self_drawn) return -1;
  return game.quad_robbing ? game.added_quad_player : game.last_discarder;
}

// A self-drawn win adds one value and a win on a discard two, so the event's length tells them
// apart.
void AddWinnerAndDiscarder(qnMahjongGame& game, MahjongEvent& event) {
  event.push_back(game.current_player);
  const int discarder = WinDiscarder(game);
  if (discarder >= 0) event.push_back(discarder);
}

int32_t WinTotal(qnMahjongGame& game) {
  WinResult result;
  return EvaluateWin(MakeWinContext(game, game.current_player), result);
}

// Runs once in Win and again for the payments. The second run does not double the amounts, because
// SetWinPointChanges clears the changes before filling them.
void SetWinChanges(qnMahjongGame& game) {
  SetWinPointChanges(game, game.current_player, WinDiscarder(game), WinTotal(game));
}

// Announcing abilities runs before `then`.
void AnnounceThen(qnMahjongGame& game, int player, int32_t then) {
  // The announcement leads to kStateAbilitiesAct, which applies the abilities and then pops, and
  // so arrives at `then`. Anything pushed earlier stays below it.
  Push(game, then);
  game.ability_player = player;
  game.next_state = kStateAnnounceAbilities;
}

// ---- The deal ----

bool DealTurn(qnMahjongGame& game, MahjongEvent& event) {
  const int n = PlayerCount(game);
  const int player = game.current_player;
  qnMahjongPlayer& p = game.players[player];
  // Decided before drawing. A player takes four tiles in each of three turns and then a single
  // one, 13 in all; tested after the draw, the third turn would already count as the single one,
  // and the dealer would get the extra tile too early.
  const bool singles = p.hand_count >= 12;
  int drawn = 0;
  for (int i = 0; i < (singles ? 1 : kDealTilesPerTurn); ++i) drawn += DrawLiveTile(game, player, event);
  if (singles && player == game.dealer) {
    // The dealer's fourteenth tile is taken n - 1 places past the live draw index, three with four
    // players, jumping over the places between.
    drawn += DrawTileFrom(game, player, game.live_draw_index + n - 1, event);
  }
  game.tiles_left -= drawn;
  AdvanceCurrentPlayer(game);
  // The deal is over when the single tiles have gone round and the turn is back at the dealer, who
  // is then the current player for the first turn.
  game.next_state = singles && game.current_player == game.dealer ? kStateDealDone : kStateDealTurn;
  return kEnd;
}

// ---- A player's turn ----

bool NormalDraw(qnMahjongGame& game, MahjongEvent& event) {
  const int player = game.current_player;
  qnMahjongPlayer& p = Current(game);
  // The armed abilities have to arrange the wall before the tile is drawn. The second one waits
  // for the last tile, the one TurnEnd grants by raising tiles_left from 0 to 1.
  if (p.abilities[kAbilityDrawWait].armed) FixDrawOnAWait(game, player, kAbilityDrawWait);
  if (p.abilities[kAbilityExtraDraw].armed && game.tiles_left == 1) FixDrawOnAWait(game, player, kAbilityExtraDraw);
  // A ready player keeps these flags, so a win such a player let pass goes on counting as refused;
  // for the others their own draw wipes the slate.
  if (!p.ready) {
    p.could_win_on_discard = 0;
    p.discard_win_refused = 0;
    if (p.discards_made > 0) p.first_turn_ready = 0;
  }
  // Whoever could have won on a discard and did not is marked as having refused. This comes after
  // the clearing above, so an unready current player is not marked for a chance that has just been
  // wiped.
  for (qnMahjongPlayer& other : game.players) {
    if (other.could_win_on_discard) other.discard_win_refused = 1;
  }
  p.no_quad_this_turn = 0;
  if (!DrawLiveTile(game, player, event)) {
    // Every tile is taken (extra draws can use them all): the hand ends drawn.
    game.next_state = kStateExhaustiveDraw;
    return kContinue;
  }
  --game.tiles_left;
  game.next_state = kStateAfterDraw;
  return kEnd;
}

// A quad's replacement tile ends the chances tied to the first turn and to one_shot, and
// replacement_draw records where the tile came from. The tile also uses up one of tiles_left, so a
// quad leaves one normal draw fewer.
bool ReplacementDraw(qnMahjongGame& game, MahjongEvent& event) {
  qnMahjongPlayer& p = Current(game);
  p.replacement_draw = 1;
  p.first_turn_ready = 0;
  p.no_quad_this_turn = 0;
  p.one_shot = 0;
  p.first_draw_win = 0;
  p.first_turn_win = 0;
  DrawReplacementTile(game, game.current_player, event);
  --game.tiles_left;
  game.next_state = kStateAfterDraw;
  return kEnd;
}

bool AfterDraw(qnMahjongGame& game) {
  game.next_state = kStateOwnTurnOptions;
  const int player = game.current_player;
  // Abilities at the start of a turn are checked here for the computer players. With or without an
  // announcement the hand reaches kStateOwnTurnOptions next.
  if (player != 0 && CheckTurnStartAbilities(game, player)) AnnounceThen(game, player, kStateOwnTurnOptions);
  return kEnd;
}

bool OwnTurnOptions(qnMahjongGame& game, MahjongEvent& event) {
  game.next_state = kStateBeforeDiscardChoice;
  const int player = game.current_player;
  qnMahjongPlayer& p = Current(game);
  // Set before the options are computed, and it also makes WinDiscarder answer -1 for a win
  // declared in this turn.
  p.self_drawn = 1;
  ComputeOwnTurnOptions(game, player);
  event.push_back(EventWord(p.option_kinds));
  if (p.options.empty()) return kContinue;
  // The step ends here so that the script can answer for player 0. If it changes nothing, the next
  // poll goes on to the discard choice set above.
  if (player == 0) return kEnd;
  const uint32_t choice = ChooseOwnTurnAction(game, player);
  // The action takes the same form as a claim, with the player in the low byte, and the states
  // that follow read it from the front of the list.
  game.pending_actions.assign(1, choice | static_cast<uint32_t>(player));
  switch (OptionKind(choice)) {
    case kOptionConcealedQuad:
      CheckQuadAbility(game, player);
      game.next_state = kStateConcealedQuad;
      break;
    case kOptionAddedQuad:
      CheckQuadAbility(game, player);
      game.next_state = kStateAddedQuad;
      break;
    case kOptionReady:
      CheckReadyAbility(game, player);
      // Fixes the tile that ReadyDiscard will throw, since declaring ready passes over the usual
      // wait for a discard.
      game.chosen_discard = p.ready_discard_index;
      game.next_state = kStateReadyDeclared;
      break;
    case kOptionSelfDrawnWin: game.next_state = kStateSelfDrawnWin; break;
    default: game.pending_actions.clear(); break;
  }
  // Comes after the switch because the ability checks in it may have left something to announce.
  // The state just chosen is handed over as the one to resume.
  if (HasAbilitiesToAnnounce(p)) AnnounceThen(game, player, game.next_state);
  return kContinue;
}

bool AwaitDiscard(qnMahjongGame& game, MahjongEvent& event) {
  const qnMahjongPlayer& p = Current(game);
  if (p.ready) {
    // A ready player throws the last tile of the hand: with 14 tiles that is index 13. The clamp
    // turns an empty hand into index 0 instead of -1.
    game.chosen_discard = std::clamp(p.hand_count, 1, kMaxHandTiles) - 1;
    game.next_state = kStateBeforeDiscard;
    // Replaces the code of the running state, so the script can tell this automatic discard from a
    // choice it has to wait for.
    event[0] = kStateReadyAutoDiscard;
    return kEnd;
  }
  // The state names itself as its successor, so repeated polls return the same event until a
  // command moves the game on.
  game.next_state = kStateAwaitDiscard;
  return kEnd;
}

// Sets up what follows a discard in reverse order: the hand is reported and sorted first, then a
// pending indicator is turned over, and the claims on the discard come last. Swapping the two
// pushes would offer the claims before the reveal.
void AfterDiscard(qnMahjongGame& game) {
  Push(game, kStateClaimsOnDiscard);
  if (game.reveal_pending) {
    Push(game, kStateRevealIndicators);
    game.reveal_pending = 0;
  }
  game.next_state = kStatePlayerMoved;
}

bool ReadyDiscard(qnMahjongGame& game, MahjongEvent& event) {
  DiscardChosenTile(game, event);
  const int player = game.current_player;
  qnMahjongPlayer& p = Current(game);
  // Remembered until ClaimsDone, which ends its step for the script when someone declared ready in
  // this turn.
  game.ready_player_this_turn = player;
  p.ready = 1;
  p.one_shot = 1;
  p.could_win_on_discard = 0;
  p.discard_win_refused = 0;
  // The deposit leaves the points at once, before claims are asked for, so a win on this very
  // discard already collects it. The subtraction is done in 64 bits and held at the lowest 32-bit
  // value.
  game.points[player] =
      static_cast<int32_t>(std::max<int64_t>(int64_t{game.points[player]} - kReadyDeposit, INT32_MIN));
  ++game.deposits;
  AfterDiscard(game);
  return kEnd;
}

// ---- Claims on a discard ----

// The computer players' claims, in seat order from the discarder.
void CollectComputerClaims(qnMahjongGame& game, uint32_t tile) {
  game.pending_actions.clear();
  const int n = PlayerCount(game);
  for (int i = 0; i < n; ++i) {
    const int player = NonNegativeModulo(int64_t{game.current_player} + i, n);
    // Player 0 is answered by the script and stays out of this list.
    if (player == 0) continue;
    const uint32_t choice = ChooseClaim(game, player, tile);
    // Keeps the option kind and the second byte of the choice and puts the claimer in the low
    // byte, where PendingPlayer and ClaimChosen look for it. A zero choice means a pass.
    if (choice) game.pending_actions.push_back(OptionKind(choice) | (choice & 0xff00u) | static_cast<uint32_t>(player));
  }
}

bool ClaimsOnDiscard(qnMahjongGame& game, MahjongEvent& event) {
  const qnMahjongDiscards& list = game.discards[std::clamp(game.last_discarder, 0, kMaxPlayers - 1)];
  const int index = std::clamp(game.last_discard_index, 0, kMaxDiscards - 1);
  CollectComputerClaims(game, TileFace(list.tiles[index]));
  // The way on is settled from the computer players' claims before player 0 is asked. If the
  // script then changes nothing, the next poll follows it as it stands. With no claims,
  // kStateClaimsDone pops the turn end pushed here.
  if (!game.pending_actions.empty()) {
    game.next_state = kStateClaimChosen;
  } else {
    Push(game, kStateTurnEnd);
    game.next_state = kStateClaimsDone;
  }
  if (!game.players[0].options.empty()) {
    AddPlayer0Options(game, event);
    return kEnd;
  }
  return kContinue;
}

// How a claim on a discard ranks against the others: a win goes before a
// quad or triplet, and those before a run. Lower goes first.
int ClaimRank(uint32_t action) {
  switch (OptionKind(action)) {
    case kOptionWinOnDiscard: return 0;
    case kOptionClaimQuad:
    case kOptionClaimTriplet: return 1;
    case kOptionClaimRun: return 2;
    default: return 3;
  }
}

// The computer players' claim that is honoured: the highest rank, and
// among equals (several wins) the seat nearest after the discarder. Taking
// the nearest claim whatever its kind would let a run or triplet take the
// tile a farther player wins on.
size_t HonouredClaim(const qnMahjongGame& game) {
  const int n = PlayerCount(game);
  auto seats_after_discarder = [&](uint32_t action) {
    // Counts seats from the one after the discarder. With four players and discarder 3, player 0
    // gives -4 and so 0, the nearest, while player 2 gives -2 and so 2.
    return NonNegativeModulo(int64_t{static_cast<int>(action & 0xff)} - game.last_discarder - 1, n);
  };
  // The list must not be empty; ClaimChosen checks that first.
  size_t best = 0;
  for (size_t i = 1; i < game.pending_actions.size(); ++i) {
    const uint32_t a = game.pending_actions[i], b = game.pending_actions[best];
    if (ClaimRank(a) < ClaimRank(b) ||
        (ClaimRank(a) == ClaimRank(b) && seats_after_discarder(a) < seats_after_discarder(b))) {
      best = i;
    }
  }
  return best;
}

bool ClaimChosen(qnMahjongGame& game) {
  if (game.pending_actions.empty()) {
    Push(game, kStateTurnEnd);
    game.next_state = kStateClaimsDone;
    return kContinue;
  }
  const uint32_t action = game.pending_actions[HonouredClaim(game)];
  // The other claims are dropped here, because the states that carry out the claim read the front
  // of the list.
  game.pending_actions.assign(1, action);
  const int claimer = static_cast<int>(action & 0xff);
  switch (OptionKind(action)) {
    case kOptionClaimTriplet: Push(game, kStateTripletClaim); break;
    case kOptionClaimQuad: Push(game, kStateQuadClaim); break;
    case kOptionClaimRun: Push(game, kStateRunClaim); break;
    // A win goes straight to its state, while a meld waits on the stack until kStateClaimsDone has
    // run.
    case kOptionWinOnDiscard: game.next_state = kStateWinOnDiscard; return kContinue;
    default:
      Push(game, kStateTurnEnd);
      game.next_state = kStateClaimsDone;
      return kContinue;
  }
  game.next_state = kStateClaimsDone;
  if (IsPlayer(game, claimer) && HasAbilitiesToAnnounce(game.players[claimer])) {
    game.ability_player = claimer;
    // Pushed above the claim, so the order becomes claims done, announcement, the abilities'
    // effect and then the meld itself.
    Push(game, kStateAnnounceAbilities);
  }
  return kContinue;
}

bool ClaimsDone(qnMahjongGame& game) {
  // The pop must come first: both returns rely on the next state being set. After a ready
  // declaration the step ends once, so that this state's code reaches the script as an event;
  // otherwise the chain runs through unseen.
  Pop(game);
  if (game.ready_player_this_turn >= 0) {
    game.ready_player_this_turn = -1;
    return kEnd;
  }
  return kContinue;
}

bool TurnEnd(qnMahjongGame& game) {
  const int n = PlayerCount(game);
  qnMahjongPlayer& p = Current(game);
  // A player who finishes a turn without being ready has lost the chance to be ready on the first
  // one.
  if (!p.ready) p.first_turn_ready = 0;
  // Four quads end the hand when the mask shows more than one player made them. Four by a single
  // player let the hand go on, and a fifth ends it in MakeClaim or LayOwnQuad.
  if (game.quad_count >= 4 && std::popcount(static_cast<uint32_t>(game.quad_player_mask)) > 1) {
    game.abortive_draw_kind = kAbortFourQuadsBySeveral;
    game.next_state = kStateAbortiveDraw;
    return kEnd;
  }
  if (game.tiles_left > 0) {
    AdvanceCurrentPlayer(game);
    game.next_state = kStateBeforeDraw;
    return kEnd;
  }
  // With the tiles used up, an armed extra draw can still prolong the hand. The search starts at
  // the next seat and comes to the current player last, at i == n.
  for (int i = 1; i <= n; ++i) {
    const int player = NonNegativeModulo(int64_t{game.current_player} + i, n);
    if (game.players[player].abilities[kAbilityExtraDraw].armed) {
      game.current_player = player;
      // From 0 this gives 1, the count NormalDraw looks for before it fixes the extra draw on a
      // wait.
      ++game.tiles_left;
      game.next_state = kStateBeforeDraw;
      return kEnd;
    }
  }
  game.next_state = kStateExhaustiveDraw;
  return kEnd;
}

bool BeforeDraw(qnMahjongGame& game) {
  game.next_state = kStateAnyDiscardClaims;
  const int player = game.current_player;
  if (player != 0 && CheckBeforeDrawAbility(game, player)) AnnounceThen(game, player, kStateAnyDiscardClaims);
  return kContinue;
}

int32_t AnyDiscardClaimState(uint32_t kind) {
  switch (OptionKind(kind)) {
    case kOptionClaimTriplet: return kStateAnyTripletClaim;
    case kOptionClaimQuad: return kStateAnyQuadClaim;
    case kOptionClaimRun: return kStateAnyRunClaim;
    default: return 0;
  }
}

bool AnyDiscardClaims(qnMahjongGame& game) {
  game.next_state = kStateTurnStart;
  const int player = game.current_player;
  qnMahjongAbility& ability = Current(game).abilities[kAbilityClaimAnyDiscard];
  if (!ability.armed) return kContinue;
  // Disarmed before the claims are looked up, so the chance is gone even if there is nothing to
  // claim or the player passes.
  ability.armed = 0;
  game.pending_actions = ClaimsOnAnyDiscard(game, player, 0xffffffffu, -1);
  if (game.pending_actions.empty()) return kContinue;
  // Player 0's possible claims stay in pending_actions for the script. If none is picked, the turn
  // starts normally with a draw.
  if (player == 0) return kEnd;
  const int picked = ChooseAbilityClaim(game, player, game.pending_actions);
  if (picked < 0) {
    game.pending_actions.clear();
    return kContinue;
  }
  // In these actions the low byte names a place among the discards and not a player, which is why
  // ability_player is set separately below.
  game.pending_actions.assign(1, game.pending_actions[static_cast<size_t>(picked)]);
  Push(game, AnyDiscardClaimState(game.pending_actions.front()));
  game.ability_player = player;
  game.next_state = kStateAnnounceAbilities;
  return kContinue;
}

// Builds a claimed meld as the pending action says; for a quad, counts it
// and goes on to the replacement draw (or ends the hand at the fifth).
void MakeClaim(qnMahjongGame& game, MahjongEvent& event, int discarder, int discard_index) {
  const uint32_t action = game.pending_actions.empty() ? 0 : game.pending_actions.front();
  const int claimer = static_cast<int>(action & 0xff);
  const bool quad = OptionKind(action) == kOptionClaimQuad;
  // The turn jumps to the claimer, passing over the seats between.
  if (IsPlayer(game, claimer)) game.current_player = claimer;
  const bool built = BuildClaimedMeld(game, game.current_player, action, discarder, discard_index, event);
  if (quad && built) {
    if (CountQuad(game, game.current_player)) {
      // Nothing is pushed in this case: the hand stops without a replacement draw.
      game.abortive_draw_kind = kAbortFifthQuad;
      game.next_state = kStateAbortiveDraw;
      return;
    }
    Push(game, kStateBeforeReplacementDraw);
  } else {
    // After a triplet or run the claimer has a tile too many and discards without drawing. A meld
    // that could not be built takes this way too.
    Push(game, kStateBeforeDiscardChoice);
  }
  game.next_state = kStatePlayerMoved;
}

bool MakeAnyDiscardClaim(qnMahjongGame& game, MahjongEvent& event) {
  // The place is the owner times 64 plus the index: 133 is the discard at index 5 of player 2. It
  // has to be read before the low byte is overwritten below.
  const int place = game.pending_actions.empty() ? 0 : static_cast<int>(game.pending_actions.front() & 0xff);
  qnMahjongAbility& ability = Current(game).abilities[kAbilityClaimAnyDiscard];
  ability.armed = 0;
  ability.used = 1;
  // The low byte names the discard; the claimer is the player whose turn it is.
  game.pending_actions.assign(1, (game.pending_actions.empty() ? 0 : game.pending_actions.front() & ~0xffu) |
                                     static_cast<uint32_t>(game.current_player));
  MakeClaim(game, event, place / 64, place % 64);
  return kEnd;
}

// ---- Own quads ----

// What both own quads start with: the pending option lays the quad with
// `lay`; a refused option goes back to the discard choice and a fifth quad
// on the table ends the hand. False when that chose the next state.
bool LayOwnQuad(qnMahjongGame& game, MahjongEvent& event, bool (*lay)(qnMahjongGame&, int, uint32_t, MahjongEvent&)) {
  const uint32_t option = game.pending_actions.empty() ? 0 : game.pending_actions.front();
  // The lay function does the checking. When it refuses, the player still has to discard, so the
  // turn goes on from there.
  if (!lay(game, game.current_player, option, event)) {
    game.next_state = kStateBeforeDiscardChoice;
    return false;
  }
  if (CountQuad(game, game.current_player)) {
    game.abortive_draw_kind = kAbortFifthQuad;
    game.next_state = kStateAbortiveDraw;
    return false;
  }
  return true;
}

bool ConcealedQuadMade(qnMahjongGame& game, MahjongEvent& event) {
  if (!LayOwnQuad(game, event, LayConcealedQuad)) return kEnd;
  // The indicator is turned over before the replacement draw.
  Push(game, kStateBeforeReplacementDraw);
  // Pushed last and so taken first: the hand is reported and sorted, the indicator turned over,
  // then the replacement tile drawn.
  Push(game, kStateRevealIndicators);
  // Keeps AfterDiscard from pushing the reveal a second time for this quad.
  game.reveal_pending = 0;
  game.next_state = kStatePlayerMoved;
  return kEnd;
}

bool AddedQuadMade(qnMahjongGame& game, MahjongEvent& event) {
  if (!LayOwnQuad(game, event, AddToClaimedTriplet)) return kEnd;
  Push(game, kStateBeforeReplacementDraw);
  // The added tile is offered to the others before the hand is shown as moved. If nobody takes it,
  // the pop brings this state and then the replacement draw. A win leaves both entries unused on
  // the stack until ResetForNewHand clears them.
  Push(game, kStatePlayerMoved);
  game.next_state = kStateClaimsOnAddedTile;
  return kEnd;
}

bool ClaimsOnAddedTile(qnMahjongGame& game, MahjongEvent& event) {
  CollectComputerClaims(game, static_cast<uint32_t>(game.added_quad_tile));
  // A claim leads to the robbing choice; with none from the computer players the offer is closed
  // and the quad goes on from the stack.
  if (!game.pending_actions.empty()) {
    game.next_state = kStateRobbingChosen;
  } else {
    EndAddedTileOffer(game);
    Pop(game);
  }
  if (!game.players[0].options.empty()) {
    AddPlayer0Options(game, event);
    return kEnd;
  }
  return kContinue;
}

bool RobbingChosen(qnMahjongGame& game) {
  if (!game.pending_actions.empty() && OptionKind(game.pending_actions.front()) == kOptionWinOnDiscard) {
    // The claims were gathered in seat order from the player who added the tile, so the first one
    // kept here is the nearest.
    game.pending_actions.resize(1);
    game.next_state = kStateWinOnDiscard;
  } else {
    EndAddedTileOffer(game);
    Pop(game);
  }
  return kContinue;
}

// ---- Wins ----

bool WinOnDiscardTaken(qnMahjongGame& game, MahjongEvent& event) {
  const int claimer = PendingPlayer(game);
  // From here on the winner is the current player, which is what the scoring and payment states
  // read.
  if (IsPlayer(game, claimer)) game.current_player = claimer;
  qnMahjongPlayer& p = Current(game);
  uint32_t tile = 0;
  uint32_t source = 0;
  if (game.quad_robbing) {
    tile = TakeRobbedTile(game);
    // Melds are addressed in steps of 16, and 3 is the fourth tile: meld 2 gives index 35.
    source = MakeLocation(TileArea::kMeld, game.added_quad_player, game.added_quad_meld * 16 + 3);
  } else {
    const int discarder = std::clamp(game.last_discarder, 0, kMaxPlayers - 1);
    const int index = std::clamp(game.last_discard_index, 0, kMaxDiscards - 1);
    uint32_t& discard = game.discards[discarder].tiles[index];
    // The face is read before the claimed mark is set on the discard; the mark keeps SwapTiles
    // from moving that tile afterwards.
    tile = TileFace(discard);
    discard |= kTileClaimed;
    source = MakeLocation(TileArea::kDiscards, discarder, index);
  }
  const int slot = std::clamp(p.hand_count, 0, kMaxHandTiles - 1);
  event.push_back(EventWord(tile));
  event.push_back(EventWord(source));
  event.push_back(EventWord(MakeLocation(TileArea::kHand, game.current_player, slot)));
  // The winning tile joins the hand so that the scoring sees it complete. Clearing self_drawn
  // makes WinDiscarder name a payer.
  p.hand[slot] = tile;
  p.hand_count = slot + 1;
  p.last_drawn = tile;
  p.self_drawn = 0;
  game.next_state = kStateWin;
  return kEnd;
}

bool Win(qnMahjongGame& game, MahjongEvent& event) {
  AddWinnerAndDiscarder(game, event);
  // The changes have to be there before the abilities are checked, since the winner's gain is
  // passed to them.
  SetWinChanges(game);
  game.next_state = kStateWinScored;
  const int winner = game.current_player;
  for (int player = 1; player < PlayerCount(game); ++player) {
    if (player != winner && CheckAfterWinAbility(game, player, winner, game.point_changes[winner])) {
      AnnounceThen(game, player, kStateWinScored);
      // One player at most answers a win with an ability: the lowest-numbered computer player who
      // qualifies.
      break;
    }
  }
  return kEnd;
}

bool WinScored(qnMahjongGame& game, MahjongEvent& event) {
  // A winning dealer keeps the deal. AdvanceToNextHand resets the repeat counter after a win when
  // the deal passes, so a dealer's win still raises it.
  if (game.current_player == game.dealer) game.dealer_passes = 0;
  game.win_happened = 1;
  AddWinnerAndDiscarder(game, event);
  // Going through kStatePop gives the script one more poll between the scored win and its
  // payments.
  Push(game, kStateWinPayments);
  game.next_state = kStatePop;
  return kEnd;
}

bool ExhaustiveDraw(qnMahjongGame& game, MahjongEvent& event) {
  int mask = 0, count = 0;
  for (int player = 0; player < PlayerCount(game); ++player) {
    const bool ready = IsReadyHand(game, player);
    event.push_back(ready ? -1 : 0);
    if (ready) {
      // Players 0 and 2 ready give mask 5. SetExhaustiveDrawPointChanges later reads the payers
      // from it.
      mask |= 1 << player;
      ++count;
    }
  }
  game.draw_ready_mask = mask;
  game.draw_ready_count = count;
  // A ready dealer keeps the deal; otherwise it passes, and the repeat counter rises in both cases
  // as nobody has won.
  if (mask & (1 << game.dealer)) game.dealer_passes = 0;
  Push(game, kStateDrawPayments);
  game.next_state = kStatePop;
  return kEnd;
}

// ---- Abilities ----

bool AnnounceAbilities(qnMahjongGame& game, MahjongEvent& event) {
  const int player = game.ability_player;
  event.push_back(player);
  if (player >= 0 && player < kMaxPlayers) {
    for (int ability = 0; ability < kAbilityCount; ++ability) {
      qnMahjongAbility& a = game.players[player].abilities[ability];
      if (!a.to_announce) continue;
      event.push_back(ability);
      // Cleared as it is reported, so the same ability is not announced twice. Its effect follows
      // in the next state.
      a.to_announce = 0;
    }
  }
  game.next_state = kStateAbilitiesAct;
  return kEnd;
}

// Maps the running state to its work. A case that returns kEnd hands its event to the script, so
// many short states exist just to give the script a moment between two moves.
bool RunState(qnMahjongGame& game, MahjongEvent& event) {
  switch (game.running_state) {
    case kStateDealStart:
      game.arranged_seat_mask = 0;
      game.next_state = kStateComputerArrangements;
      return kEnd;
    case kStateComputerArrangements:
      ArrangeComputerPlayers(game);
      game.next_state = kStateDealerFirst;
      return kEnd;
    case kStateDealerFirst:
      game.current_player = game.dealer;
      game.next_state = kStateDealTurn;
      return kEnd;
    case kStateDealTurn: return DealTurn(game, event);
    case kStateDealDone: game.next_state = kStateHandsSorted; return kEnd;
    case kStateHandsSorted:
      for (int player = 0; player < PlayerCount(game); ++player) {
        event.push_back(player);
        SortHand(game.players[player]);
      }
      game.next_state = kStateBeforeFirstIndicator;
      return kEnd;
    case kStateBeforeFirstIndicator: game.next_state = kStateFirstIndicator; return kEnd;
    case kStateFirstIndicator:
      TurnOverIndicator(game, event);
      // The dealer was dealt 14 tiles and skips the draw, joining the normal turn right after it.
      game.next_state = kStateAfterDraw;
      return kEnd;
    case kStateTurnStart:
      event.push_back(game.current_player);
      game.next_state = kStateDraw;
      return kEnd;
    case kStateDraw: return NormalDraw(game, event);
    case kStateBeforeReplacementDraw:
      event.push_back(game.current_player);
      game.next_state = kStateReplacementDraw;
      return kEnd;
    case kStateReplacementDraw: return ReplacementDraw(game, event);
    case kStateAfterDraw: return AfterDraw(game);
    case kStateOwnTurnOptions: return OwnTurnOptions(game, event);
    case kStateBeforeDiscardChoice: game.next_state = kStateAwaitDiscard; return kEnd;
    case kStateAwaitDiscard: return AwaitDiscard(game, event);
    case kStateBeforeDiscard: game.next_state = kStateDiscard; return kEnd;
    case kStateDiscard:
      DiscardChosenTile(game, event);
      AfterDiscard(game);
      return kEnd;
    case kStatePlayerMoved:
      event.push_back(game.current_player);
      game.next_state = kStatePlayerHandSorted;
      return kEnd;
    case kStatePlayerHandSorted:
      event.push_back(game.current_player);
      SortHand(Current(game));
      Pop(game);
      return kEnd;
    case kStateRevealIndicators: game.next_state = kStateIndicatorsRevealed; return kEnd;
    case kStateIndicatorsRevealed:
      // The count is limited to the number of indicators, so a wrong counter cannot make this loop
      // run long.
      for (int i = 0; i < std::clamp(game.pending_reveals, 0, kMaxDoraIndicators); ++i) TurnOverIndicator(game, event);
      game.pending_reveals = 0;
      game.reveal_pending = 0;
      Pop(game);
      return kEnd;
    case kStatePop: Pop(game); return kEnd;
    case kStateClaimsOnDiscard: return ClaimsOnDiscard(game, event);
    case kStateClaimChosen: return ClaimChosen(game);
    case kStateClaimsDone: return ClaimsDone(game);
    case kStateTurnEnd: return TurnEnd(game);
    case kStateBeforeDraw: return BeforeDraw(game);
    case kStateAnyDiscardClaims: return AnyDiscardClaims(game);
    case kStateWinOnDiscard:
    case kStateTripletClaim:
    case kStateQuadClaim:
    case kStateRunClaim:
      event.push_back(PendingPlayer(game));
      // Relies on the numbering: the state that carries out a claim must directly follow the one
      // that announces it. The ability claims and own quads below use the same rule.
      game.next_state = game.running_state + 1;
      return kEnd;
    case kStateWinOnDiscardTaken: return WinOnDiscardTaken(game, event);
    case kStateTripletMade:
    case kStateQuadMade:
    case kStateRunMade: MakeClaim(game, event, game.last_discarder, game.last_discard_index); return kEnd;
    case kStateAnyTripletClaim:
    case kStateAnyQuadClaim:
    case kStateAnyRunClaim:
      // This value is the place of the claimed discard, not a player number.
      event.push_back(game.pending_actions.empty() ? 0 : static_cast<int32_t>(game.pending_actions.front() & 0xff));
      Push(game, kStatePlayerMoved);
      game.next_state = game.running_state + 1;
      return kEnd;
    case kStateAnyTripletMade:
    case kStateAnyQuadMade:
    case kStateAnyRunMade: return MakeAnyDiscardClaim(game, event);
    case kStateConcealedQuad:
    case kStateAddedQuad:
      event.push_back(game.current_player);
      game.next_state = game.running_state + 1;
      return kEnd;
    case kStateConcealedQuadMade: return ConcealedQuadMade(game, event);
    case kStateAddedQuadMade: return AddedQuadMade(game, event);
    case kStateClaimsOnAddedTile: return ClaimsOnAddedTile(game, event);
    case kStateRobbingChosen: return RobbingChosen(game);
    case kStateReadyDeclared: game.next_state = kStateReadyDiscard; return kEnd;
    case kStateReadyDiscard: return ReadyDiscard(game, event);
    case kStateSelfDrawnWin: game.next_state = kStateSelfDrawnScored; return kEnd;
    case kStateSelfDrawnScored:
      Current(game).self_drawn = 1;
      game.next_state = kStateWin;
      return kEnd;
    case kStateExhaustiveDraw: return ExhaustiveDraw(game, event);
    case kStateAbortiveDraw:
      event.push_back(game.abortive_draw_kind);
      // An abortive draw keeps the dealer and goes to the next hand without payments, so the
      // deposits stay on the table.
      game.dealer_passes = 0;
      game.next_state = kStateNextHand;
      return kEnd;
    case kStateWin: return Win(game, event);
    case kStateWinScored: return WinScored(game, event);
    case kStateWinPayments: {
      const int discarder = WinDiscarder(game);
      if (discarder >= 0) event.push_back(discarder);
      // Computed afresh and left in point_changes until kStateWinPaid applies them, which gives a
      // poll in which they can still be replaced.
      SetWinChanges(game);
      for (int player = 0; player < PlayerCount(game); ++player) event.push_back(game.point_changes[player]);
      game.next_state = kStateWinPaid;
      return kEnd;
    }
    case kStateRepeatPayments:
      SetRepeatPointChanges(game, game.current_player, WinDiscarder(game));
      game.next_state = kStateRepeatPaid;
      return kEnd;
    case kStateDepositPayments:
      // Adds to the changes without clearing them; it works because kStateRepeatPaid has just
      // applied and zeroed the repeat payments.
      SetDepositPointChanges(game, game.current_player);
      game.next_state = kStateDepositsPaid;
      return kEnd;
    case kStateDrawPayments:
      SetExhaustiveDrawPointChanges(game, game.draw_ready_mask);
      for (int player = 0; player < PlayerCount(game); ++player) event.push_back(game.point_changes[player]);
      game.next_state = kStateDrawPaid;
      return kEnd;
    case kStateWinPaid:
    case kStateRepeatPaid:
    case kStateDepositsPaid:
    case kStateDrawPaid:
      ApplyPointChanges(game, event);
      // The deposits leave the table once they are in the winner's points. After a draw this is
      // not reached, so they wait for a later winner.
      if (game.running_state == kStateDepositsPaid) game.deposits = 0;
      // A win pays in three rounds, points, repeats and deposits, and each is applied before the
      // next is computed. A draw pays once and goes directly to the hand's end.
      game.next_state = game.running_state == kStateWinPaid      ? kStateRepeatPayments
                        : game.running_state == kStateRepeatPaid ? kStateDepositPayments
                                                                 : kStateHandEnd;
      return kEnd;
    case kStateHandEnd: game.next_state = kStateNextHand; return kEnd;
    case kStateNextHand: game.next_state = AdvanceToNextHand(game); return kEnd;
    case kStateAnnounceAbilities: return AnnounceAbilities(game, event);
    case kStateAbilitiesAct:
      ApplyAnnouncedAbilities(game, game.ability_player);
      Pop(game);
      return kEnd;
    default:
      // 20060 (the game is over), 20022 and 20044 only answer their code.
      return kEnd;
  }
}

// Takes the states as one unbroken range of codes, so a state numbered outside these two ends
// would not be run.
bool IsHandState(int32_t state) { return state >= kStateDealStart && state <= kStateAnyRunMade; }

}  // namespace

int RunMahjongStep(qnMahjongGame& game, std::vector<int32_t>& event) {
  event.clear();
  // The game waits here for a command: next_state is left alone, so another poll gives the same
  // one-value event.
  if (game.next_state == kMahjongCommandShuffle || game.next_state == kMahjongCommandDice) {
    event.push_back(game.next_state);
    return 1;
  }
  // Answers 0 with an empty event when there is no hand state to run.
  if (!IsHandState(game.next_state)) return 0;
  for (int chained = 0; chained < kMaxChainedStates; ++chained) {
    game.running_state = game.next_state;
    // Starts the event anew for each chained state, so the script receives the last state's
    // values; what a continuing state added is lost.
    event.assign(1, game.running_state);
    // The states index the players with current_player directly, so a value out of range is
    // wrapped into the seats first.
    if (!IsPlayer(game, game.current_player))
      game.current_player = NonNegativeModulo(game.current_player, PlayerCount(game));
    if (!RunState(game, event)) break;
    if (!IsHandState(game.next_state)) break;
  }
  return 1;
}

}  // namespace qn
