/*
 * Gives a script its handle on one qnMahjongGame: reads and steps go through MahjongQuery, changes
 * through MahjongCommand, and one vector carries the arguments in and the answer out. Poll drives
 * the play: a call fetches an event, keeps it for GetEventParam, and on some codes refills
 * score_items_ or candidates_, after which the script can send its commands. The handle stores
 * just these lists and a held event, so getters that query the game see its present state, while
 * the stored lists show it as of their last refill.
 */
#include "mahjong/mahjong_script.h"

#include <algorithm>

#include "mahjong/mahjong_entry.h"
#include "mahjong/mahjong_entry_codes.h"
#include "mahjong/mahjong_game.h"
#include "mahjong/mahjong_game_instance.h"
#include "mahjong/mahjong_states.h"
#include "mahjong/mahjong_tiles.h"

namespace qn {

namespace {

// Limit hands (items 257 and up) read as 100 and up.
constexpr int32_t kLimitItemOffset = 157;
constexpr int kDeadWallTiles = 14;
// Dead-wall stacks: indicators from stack 4 down, replacement stacks 5, 6.
constexpr int kFirstIndicatorStack = 4;

void Put(int32_t* out, int32_t value) {
  if (out) *out = value;
}

}  // namespace

// Turns an option word into up to four hand positions, with -1 in the slots it does not use. A
// claimed quad with C 4 gives 4, 5, 6, -1, and a concealed quad with C 2 and D 13 gives 2, 3, 4,
// 13; both rely on equal tiles lying side by side. Wins and refusals name no tile and stay all -1.
void DecodeOptionWord(uint32_t word, int32_t out[4]) {
  const int32_t c = OptionIndexC(word), d = OptionIndexD(word);
  std::fill(out, out + 4, -1);
  switch (OptionKind(word)) {
    case kOptionClaimTriplet:
    case kOptionClaimRun:
      out[0] = c;
      out[1] = d;
      break;
    case kOptionClaimQuad:
      out[0] = c;
      out[1] = c + 1;
      out[2] = c + 2;
      break;
    // D is left out here: for an added quad it is a meld index, not a hand position.
    case kOptionAddedQuad:
    case kOptionReady: out[0] = c; break;
    case kOptionConcealedQuad:
      out[0] = c;
      out[1] = c + 1;
      out[2] = c + 2;
      out[3] = d;
      break;
    default: break;
  }
}

}  // namespace qn

qnMahjongScript::qnMahjongScript() : engine_(&qn::ProcessMahjongGame()) {}
qnMahjongScript::qnMahjongScript(qnMahjongGame& engine) : engine_(&engine) {}

// Empties only lists the handle itself stores; the game is left as it is.
void qnMahjongScript::Destroy() {
  event_ = {};
  candidates_ = {};
  score_items_ = {};
  held_event_ = {};
}

std::vector<int32_t> qnMahjongScript::Query(int32_t code, std::vector<int32_t> args) {
  // Any return but 1 becomes an empty list, which is the sign of failure the getters look for.
  if (qn::MahjongQuery(*engine_, code, args) != 1) args.clear();
  return args;
}

int32_t qnMahjongScript::FirstOf(int32_t code, std::vector<int32_t> args, int32_t otherwise) {
  const std::vector<int32_t> answer = Query(code, std::move(args));
  return answer.empty() ? otherwise : answer[0];
}

int32_t qnMahjongScript::SendCommand(int32_t code, std::vector<int32_t>& values) {
  return qn::MahjongCommand(*engine_, code, values);
}

int32_t qnMahjongScript::SendCommandValues(int32_t code, int32_t count, const int32_t* values) {
  if (count < 0 || (count > 0 && !values)) return 0;
  std::vector<int32_t> vector(values, values + count);
  return SendCommand(code, vector);
}

// Builds one flat list of tagged groups: 0 player count, 1 round limit, 2 first dealer, 3 the
// three red_fives values, 4 player and type, 5 player and points. Any player count but 2 becomes
// 4. character_types starts with player 1, as player 0 gets none, and starting_points must have
// kMaxPlayers entries even in a two-player game; entries not above 0 are skipped.
int32_t qnMahjongScript::StartGame(int32_t players, int32_t round_limit, int32_t first_dealer,
                                   const int32_t red_fives[3], const int32_t* character_types,
                                   const int32_t* starting_points) {
  const int32_t n = players == 2 ? 2 : 4;
  std::vector<int32_t> setup = {0, n, 1, round_limit, 2, first_dealer, 3, red_fives[0], red_fives[1], red_fives[2]};
  if (character_types) {
    for (int32_t i = 1; i < n; ++i) setup.insert(setup.end(), {4, i, character_types[i - 1]});
  }
  if (starting_points) {
    for (int32_t i = 0; i < qn::kMaxPlayers; ++i) {
      if (starting_points[i] > 0) setup.insert(setup.end(), {5, i, starting_points[i]});
    }
  }
  // Copied before sending, because a command may overwrite the vector it is given; the result
  // returned is that of the start command alone.
  std::vector<int32_t> start = setup;
  SendCommand(qn::kMahjongCommandSetup, setup);
  return SendCommand(qn::kMahjongCommandStart, start);
}

// Returns the next event code, or 0 when there is none. A held event comes out first, once,
// without stepping the game.
int32_t qnMahjongScript::Poll() {
  event_.clear();
  if (held_event_code_ != -1) {
    event_ = std::move(held_event_);
    held_event_.clear();
    const int32_t code = held_event_code_;
    held_event_code_ = -1;
    return code;
  }
  event_ = Query(qn::kMahjongQueryStep, {});
  if (event_.empty()) return 0;
  const int32_t code = event_[0];
  // The handle answers the shuffle event itself, yet still returns the code so that the script
  // sees it.
  if (code == qn::kMahjongCommandShuffle) {
    std::vector<int32_t> none;
    SendCommand(qn::kMahjongCommandShuffle, none);
  } else if (code == qn::kStateWinScored) {
    score_items_ = Query(qn::kMahjongQueryWinItems, {GetCurrentPlayer()});
  } else if (code == qn::kStateAnyDiscardClaims) {
    // These are places, one per distinct low byte; FilterOptionsByKind later replaces them with
    // option words, and DecodeCandidate makes sense only for those.
    candidates_ = Query(qn::kMahjongQueryPendingPlaces, {});
  }
  last_event_code_ = code;
  return code;
}

// Makes the next Poll repeat the last event; a second call before then replaces what was held.
void qnMahjongScript::HoldEvent() {
  held_event_ = event_;
  held_event_code_ = last_event_code_;
}

int32_t qnMahjongScript::GetEventParamCount() const {
  // event_[0] is the code, so parameter 0 lives at event_[1] and the count is one less than the
  // size.
  return event_.empty() ? 0 : static_cast<int32_t>(event_.size()) - 1;
}

int32_t qnMahjongScript::GetEventParam(int32_t a) const {
  if (a < 0 || static_cast<size_t>(a) + 1 >= event_.size()) return 0;
  return event_[static_cast<size_t>(a) + 1];
}

int32_t qnMahjongScript::GetCandidate(int32_t a) const {
  if (a < 0 || static_cast<size_t>(a) >= candidates_.size()) return -1;
  return candidates_[static_cast<size_t>(a)];
}

int32_t qnMahjongScript::DecodeCandidate(int32_t a, int32_t* out4) const {
  if (a < 0 || static_cast<size_t>(a) >= candidates_.size()) return 0;
  int32_t parts[4];
  qn::DecodeOptionWord(static_cast<uint32_t>(candidates_[static_cast<size_t>(a)]), parts);
  if (out4) std::copy(parts, parts + 4, out4);
  return 1;
}

int32_t qnMahjongScript::GetScoreItem(int32_t a, int32_t* item, int32_t* han) const {
  if (a < 0 || static_cast<size_t>(a) >= score_items_.size()) return 0;
  // The low half is the item and the high half its han: 0x00020005 is item 5 with 2 han, and item
  // 257 comes out as 100.
  const uint32_t word = static_cast<uint32_t>(score_items_[static_cast<size_t>(a)]);
  int32_t number = static_cast<int32_t>(word & 0xffff);
  if (number >= 256) number -= qn::kLimitItemOffset;
  qn::Put(item, number);
  qn::Put(han, static_cast<int32_t>(word >> 16));
  return 1;
}

void qnMahjongScript::Discard(int32_t index) {
  std::vector<int32_t> values = {index};
  SendCommand(qn::kMahjongCommandDiscard, values);
}

void qnMahjongScript::RollDice(int32_t die1, int32_t die2) {
  std::vector<int32_t> values = {die1, die2};
  SendCommand(qn::kMahjongCommandDice, values);
}

void qnMahjongScript::ArrangeDeal(int32_t player, int32_t type, int32_t value) {
  std::vector<int32_t> values = {type, player, value};
  SendCommand(qn::kMahjongCommandArrangeDeal, values);
}

void qnMahjongScript::ChooseOption(int32_t a) {
  std::vector<int32_t> values = {a};
  SendCommand(qn::kMahjongCommandChooseOption, values);
}

int32_t qnMahjongScript::FilterOptionsByKind(int32_t kind_mask) {
  std::vector<int32_t> values = {0, kind_mask};
  const int32_t left = SendCommand(qn::kMahjongCommandFilterOptions, values) == 1 && !values.empty() ? values[0] : 0;
  // Asked after the command, so that candidates_ shows player 0's options as the filter left them.
  candidates_ = Query(qn::kMahjongQueryOptions, {0});
  return left;
}

int32_t qnMahjongScript::SetPointChanges(const int32_t* values) {
  if (!values) return 0;
  return SendCommandValues(qn::kMahjongCommandSetPointChanges, GetPlayerCount(), values);
}

int32_t qnMahjongScript::SelectTurnAction(int32_t a) {
  std::vector<int32_t> values = {a};
  return SendCommand(qn::kMahjongCommandSelectTurnAction, values);
}

int32_t qnMahjongScript::FilterTurnActionsByTile(int32_t position) {
  std::vector<int32_t> values = {0, position};
  return SendCommand(qn::kMahjongCommandFindClaimsOnDiscard, values);
}

int32_t qnMahjongScript::CountTurnActionsForTile(int32_t position, int32_t kind) {
  std::vector<int32_t> values = {0, position, kind};
  if (SendCommand(qn::kMahjongCommandFindClaimsOnDiscard, values) != 1 || values.empty()) return 0;
  return values[0];
}

int32_t qnMahjongScript::GetPlayerCount() { return FirstOf(qn::kMahjongQueryPlayerCount, {}, 0); }
int32_t qnMahjongScript::GetCurrentPlayer() { return FirstOf(qn::kMahjongQueryCurrentPlayer, {}, 0); }
int32_t qnMahjongScript::GetTurnActionFlags() { return FirstOf(qn::kMahjongQueryOptionKinds, {0}, 0); }
int32_t qnMahjongScript::GetFirstOption(int32_t player) { return FirstOf(qn::kMahjongQueryOptions, {player}, 0); }

int32_t qnMahjongScript::DecodeOption(int32_t kind_mask, int32_t index, int32_t* out4) {
  // index counts within the options that pass the mask: with a triplet, a run and a win on offer,
  // a mask for runs makes index 0 the run.
  const std::vector<int32_t> options = Query(qn::kMahjongQueryOptions, {0, kind_mask});
  if (index < 0 || static_cast<size_t>(index) >= options.size()) return 0;
  int32_t parts[4];
  qn::DecodeOptionWord(static_cast<uint32_t>(options[static_cast<size_t>(index)]), parts);
  if (out4) std::copy(parts, parts + 4, out4);
  return 1;
}

std::vector<int32_t> qnMahjongScript::GetWallSide(int32_t side) { return Query(qn::kMahjongQueryWallSide, {side}); }
std::vector<int32_t> qnMahjongScript::GetDiscards(int32_t player) { return Query(qn::kMahjongQueryDiscards, {player}); }
std::vector<int32_t> qnMahjongScript::GetHandTiles(int32_t player) { return Query(qn::kMahjongQueryHand, {player}); }

int32_t qnMahjongScript::GetDeadWallTiles(int32_t* out14) {
  const std::vector<int32_t> tiles = Query(qn::kMahjongQueryDeadWall, {});
  if (tiles.size() < static_cast<size_t>(qn::kDeadWallTiles)) return 0;
  if (out14) std::copy(tiles.begin(), tiles.begin() + qn::kDeadWallTiles, out14);
  return 1;
}

int32_t qnMahjongScript::GetDoraIndicator(int32_t a, int32_t lower) {
  int32_t stack = 0;
  if (a >= 0 && a <= qn::kFirstIndicatorStack) {
    // Indicator 0 is stack 4, 1 is stack 3 and 4 is stack 0; how many are turned up is not checked
    // here, GetDoraIndicatorCount tells that.
    stack = qn::kFirstIndicatorStack - a;
  } else if (a == -1 || a == -2) {
    stack = qn::kFirstIndicatorStack - a;  // the replacement stacks 5 and 6
  } else {
    return -1;
  }
  return FirstOf(qn::kMahjongQueryDeadWall, {stack, lower}, -1);
}

int32_t qnMahjongScript::GetDoraIndicatorCount() { return FirstOf(qn::kMahjongQueryDoraIndicatorCount, {}, 0); }
int32_t qnMahjongScript::IsReadyHand(int32_t player) {
  return FirstOf(qn::kMahjongQueryReadyHand, {player}, 0) != 0 ? 1 : 0;
}

void qnMahjongScript::GetHandScore(int32_t player, int32_t* out[5]) {
  // Zeros go in first, because a hand that does not win answers with one value and a failed query
  // with none.
  for (int i = 0; i < 5; ++i) qn::Put(out[i], 0);
  const std::vector<int32_t> score = Query(qn::kMahjongQueryWinScore, {player});
  for (size_t i = 0; i < std::min<size_t>(score.size(), 5); ++i) qn::Put(out[i], score[i]);
}

std::vector<int32_t> qnMahjongScript::GetWaitsAfterDiscard(int32_t hand_index) {
  std::vector<int32_t> waits = Query(qn::kMahjongQueryWaitsAfterDiscard, {hand_index});
  // A kind becomes a tile word with copy number 0, so kind 5 is handed out as 0x50.
  for (int32_t& kind : waits) kind = static_cast<int32_t>(static_cast<uint32_t>(kind) << 4);
  return waits;
}

int32_t qnMahjongScript::GetPoints(int32_t player) { return FirstOf(qn::kMahjongQueryPoints, {player}, 0); }

int32_t qnMahjongScript::GetPointChanges(int32_t* out4) {
  // A two-player game answers two values, so the other two slots keep this 0.
  if (out4) std::fill(out4, out4 + 4, 0);
  const std::vector<int32_t> changes = Query(qn::kMahjongQueryPointChanges, {});
  if (out4)
    std::copy(changes.begin(), changes.begin() + static_cast<std::ptrdiff_t>(std::min<size_t>(changes.size(), 4)),
              out4);
  return changes.empty() ? 0 : 1;
}

void qnMahjongScript::GetRoundInfo(int32_t* round_wind, int32_t* hand_in_round, int32_t* first_dealer,
                                   int32_t* seats4) {
  const std::vector<int32_t> info = Query(qn::kMahjongQueryRoundInfo, {});
  qn::Put(round_wind, info.size() > 0 ? info[0] : 0);
  qn::Put(hand_in_round, info.size() > 1 ? info[1] : 0);
  qn::Put(first_dealer, info.size() > 2 ? info[2] : 0);
  const std::vector<int32_t> seats = Query(qn::kMahjongQuerySeats, {});
  // Slots without an answered seat get their own index: in a two-player game slots 2 and 3 hold 2
  // and 3.
  for (size_t i = 0; i < 4 && seats4; ++i) seats4[i] = i < seats.size() ? seats[i] : static_cast<int32_t>(i);
}

int32_t qnMahjongScript::GetWallRemaining() { return FirstOf(qn::kMahjongQueryTilesLeft, {}, 0); }
int32_t qnMahjongScript::GetRepeatCount() { return FirstOf(qn::kMahjongQueryRepeatCount, {}, 0); }
int32_t qnMahjongScript::GetDepositCount() { return FirstOf(qn::kMahjongQueryDepositCount, {}, 0); }
int32_t qnMahjongScript::GetCpuChoice(int32_t player) {
  return FirstOf(qn::kMahjongQueryComputerDiscard, {player}, -1);
}
int32_t qnMahjongScript::GetPendingActionKinds() { return FirstOf(qn::kMahjongQueryPendingKinds, {}, 0); }

int32_t qnMahjongScript::DecodePendingAction(int32_t index, int32_t* out4) {
  const std::vector<int32_t> actions = Query(qn::kMahjongQueryPendingActions, {});
  if (index < 0 || static_cast<size_t>(index) >= actions.size()) return 0;
  const uint32_t word = static_cast<uint32_t>(actions[static_cast<size_t>(index)]);
  // Only the four kinds listed below name tiles here; another kind leaves four times -1 and still
  // returns 1.
  int32_t parts[4] = {-1, -1, -1, -1};
  switch (qn::OptionKind(word)) {
    case qn::kOptionClaimTriplet:
    case qn::kOptionClaimQuad:
    case qn::kOptionClaimRun:
    case qn::kOptionAddedQuad: qn::DecodeOptionWord(word, parts); break;
    default: break;
  }
  if (out4) std::copy(parts, parts + 4, out4);
  return 1;
}
