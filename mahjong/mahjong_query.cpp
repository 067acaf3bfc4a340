// The query entry. Every player, side, meld and stack index comes from a
// script: an index the answer says is taken modulo a count is brought into
// range (never negative), and any other index outside its range fails the
// query instead of reading beside the record.
#include <algorithm>

#include "mahjong/mahjong_computer_player.h"
#include "mahjong/mahjong_entry.h"
#include "mahjong/mahjong_game.h"
#include "mahjong/mahjong_state_machine.h"
#include "mahjong/mahjong_waits.h"
#include "mahjong/mahjong_win_evaluation.h"

namespace qn {

namespace {

using QueryValues = std::vector<int32_t>;

// Keeps the bit pattern, so qnMahjongScript can cast the word back to unsigned and decode it.
int32_t Word(uint32_t word) { return static_cast<int32_t>(word); }

// values carries the arguments in and the answer out, so callers finish reading the arguments
// before they call this.
int Answer(QueryValues& values, QueryValues answer) {
  values = std::move(answer);
  return 1;
}

int Fail(QueryValues& values) {
  values.clear();
  return 0;
}

// A player index taken modulo the player count or modulo 4.
int PlayerModulo(const QueryValues& values, int count) {
  // No value means player 0; with a count of 4, -1 gives 3 and 5 gives 1.
  return NonNegativeModulo(values.empty() ? 0 : values[0], count);
}

// Answers, for every player or the one named by the first value, what
// `value_of` gives; a named player outside the game fails.
template <typename ValueOf>
int AnswerPerPlayer(const qnMahjongGame& game, QueryValues& values, ValueOf value_of) {
  QueryValues answer;
  if (values.empty()) {
    for (int p = 0; p < PlayerCount(game); ++p) answer.push_back(value_of(p));
  } else {
    if (!IsPlayer(game, values[0])) return Fail(values);
    answer.push_back(value_of(values[0]));
  }
  return Answer(values, std::move(answer));
}

int OptionWords(const qnMahjongGame& game, QueryValues& values) {
  if (values.empty() || !IsPlayer(game, values[0])) return Fail(values);
  // A mask of 0 that is given lets nothing through, while leaving the mask out lets every option
  // through.
  const bool masked = values.size() >= 2;
  const uint32_t mask = masked ? static_cast<uint32_t>(values[1]) : 0;
  QueryValues answer;
  for (uint32_t option : game.players[values[0]].options) {
    // The mask is laid over the whole word, index bits included, so a caller has to pass kind bits
    // alone.
    if (!masked || (option & mask)) answer.push_back(Word(option));
  }
  return Answer(values, std::move(answer));
}

// Finds the meld named by a player and a meld index. The player wraps at kMaxPlayers, not at the
// player count, so in a two-player game index 2 reads record 2 and not player 0. The meld index
// does not wrap: one outside the laid melds, or a missing one, gives null, which both callers turn
// into a failed query.
const qnMahjongMeld* NamedMeld(const qnMahjongGame& game, const QueryValues& values) {
  if (values.size() < 2) return nullptr;
  const qnMahjongPlayer& player = game.players[PlayerModulo(values, kMaxPlayers)];
  const int meld = values[1];
  if (meld < 0 || meld >= std::min(player.meld_count, kMaxMelds)) return nullptr;
  return &player.melds[meld];
}

// One value asks how many melds the player has, two ask how many tiles the named meld holds.
// Unlike NamedMeld the meld index wraps, so 5 means meld 1.
int MeldCount(const qnMahjongGame& game, QueryValues& values) {
  if (values.empty()) return Fail(values);
  const qnMahjongPlayer& player = game.players[PlayerModulo(values, kMaxPlayers)];
  const int melds = std::clamp(player.meld_count, 0, kMaxMelds);
  if (values.size() < 2) return Answer(values, {melds});
  const int meld = NonNegativeModulo(values[1], 4);
  if (meld >= melds) {
    // This failure leaves a single 0 in values where Fail would leave none; qnMahjongScript::Query
    // clears it on seeing the return of 0.
    values.assign(1, 0);
    return 0;
  }
  return Answer(values, {std::clamp(player.melds[meld].count, 0, 4)});
}

int DeadWall(qnMahjongGame& game, QueryValues& values) {
  if (game.dead_wall_available < 0) return Fail(values);
  // Each entry of the draw order covers two draw indices, the upper tile of a stack and then the
  // lower one.
  const int first_entry_draw_index = kFirstDeadWallEntry * 2;
  if (values.empty()) {
    QueryValues answer;
    for (int stack = 0; stack < kDrawOrderEntries - kFirstDeadWallEntry; ++stack) {
      // The full list gives the lower tile of each stack first: stack 0 fills words 0 and 1, stack
      // 4 words 8 and 9.
      answer.push_back(Word(TileAtDrawIndex(game, first_entry_draw_index + stack * 2 + 1)));
      answer.push_back(Word(TileAtDrawIndex(game, first_entry_draw_index + stack * 2)));
    }
    return Answer(values, std::move(answer));
  }
  const int stack = values[0];
  if (stack < 0 || stack >= kDrawOrderEntries - kFirstDeadWallEntry) return Fail(values);
  const bool lower = values.size() >= 2 && (values[1] & 1);
  return Answer(values, {Word(TileAtDrawIndex(game, first_entry_draw_index + stack * 2 + (lower ? 1 : 0)))});
}

int PendingPlaces(const qnMahjongGame& game, QueryValues& values) {
  QueryValues answer;
  for (uint32_t action : game.pending_actions) {
    // The low byte of an action is its place; low bytes 2, 5, 2 answer 2, 5, in order of first
    // appearance.
    const int32_t place = static_cast<int32_t>(action & 0xff);
    if (std::find(answer.begin(), answer.end(), place) == answer.end()) answer.push_back(place);
  }
  return Answer(values, std::move(answer));
}

int Abilities(const qnMahjongGame& game, QueryValues& values) {
  if (values.empty() || !IsPlayer(game, values[0])) return Fail(values);
  QueryValues answer;
  for (const qnMahjongAbility& ability : game.players[values[0]].abilities) {
    // Two words for each ability, so ability k has its armed flag at 2k and its used flag at 2k +
    // 1.
    answer.push_back(ability.armed ? 1 : 0);
    answer.push_back(ability.used ? 1 : 0);
  }
  return Answer(values, std::move(answer));
}

// Evaluates the named player's hand as a win and keeps the winning
// reading for query 32.
bool EvaluateNamedPlayer(qnMahjongGame& game, const QueryValues& values, WinResult& result) {
  // True says only that the player exists, not that the hand wins; callers still look at
  // result.points.
  if (values.empty() || !IsPlayer(game, values[0])) return false;
  EvaluateWin(MakeWinContext(game, values[0]), result);
  // A hand that does not win leaves the decomposition kept from before in place.
  if (result.points > 0) {
    game.last_win_decomposition[0] = result.pair_word;
    std::copy(result.sets, result.sets + 4, game.last_win_decomposition + 1);
  }
  return true;
}

int WinItems(qnMahjongGame& game, QueryValues& values) {
  WinResult result;
  if (!EvaluateNamedPlayer(game, values, result) || result.points <= 0) return Fail(values);
  QueryValues answer;
  for (int i = 0; i < result.item_count; ++i) answer.push_back(Word(result.items[i]));
  return Answer(values, std::move(answer));
}

int WinScore(qnMahjongGame& game, QueryValues& values) {
  WinResult result;
  if (!EvaluateNamedPlayer(game, values, result)) return Fail(values);
  if (result.points <= 0) return Answer(values, {0});
  // Five values for a win, in the order GetHandScore hands them on; a rounded_minipoints of 0 is
  // given out as 25.
  return Answer(values, {result.points, result.rounded_minipoints == 0 ? 25 : result.rounded_minipoints, result.han,
                         result.limit_level, result.multiple});
}

// values[0] is a position in the current player's hand. A discard that leaves no waits fails, so
// the script sees it as an empty list.
int WaitsAfterDiscardQuery(qnMahjongGame& game, QueryValues& values) {
  if (values.empty()) return Fail(values);
  const std::vector<int> waits = WaitsAfterDiscard(game, game.current_player, values[0]);
  if (waits.empty()) return Fail(values);
  return Answer(values, QueryValues(waits.begin(), waits.end()));
}

}  // namespace

int MahjongQuery(qnMahjongGame& game, int32_t code, QueryValues& values) {
  const int n = PlayerCount(game);
  switch (code) {
    // The step query moves the game on; RunMahjongStep gets values itself and decides the return.
    case kMahjongQueryStep: return RunMahjongStep(game, values);
    case kMahjongQueryPlayerCount: return Answer(values, {n});
    case kMahjongQueryCurrentPlayer: return Answer(values, {game.current_player});
    // Wraps at the player count, so in a two-player game index 2 is player 0, unlike in the hand
    // and discard queries.
    case kMahjongQueryOptionKinds: return Answer(values, {Word(game.players[PlayerModulo(values, n)].option_kinds)});
    case kMahjongQueryOptions: return OptionWords(game, values);
    case kMahjongQueryWallSide: {
      const qnMahjongWallSide& side = game.walls[PlayerModulo(values, kWallSides)];
      // Counts are clamped to the array size here and in the list queries below, so a count out of
      // range cannot run past the record.
      return Answer(values, QueryValues(side.tiles, side.tiles + std::clamp(side.count, 0, kWallSideTiles)));
    }
    case kMahjongQueryDiscards: {
      const qnMahjongDiscards& list = game.discards[PlayerModulo(values, kMaxPlayers)];
      return Answer(values, QueryValues(list.tiles, list.tiles + std::clamp(list.count, 0, kMaxDiscards)));
    }
    case kMahjongQueryHand: {
      const qnMahjongPlayer& player = game.players[PlayerModulo(values, kMaxPlayers)];
      return Answer(values, QueryValues(player.hand, player.hand + std::clamp(player.hand_count, 0, kMaxHandTiles)));
    }
    case kMahjongQueryMeldTiles: {
      const qnMahjongMeld* meld = NamedMeld(game, values);
      if (!meld) return Fail(values);
      return Answer(values, QueryValues(meld->tiles, meld->tiles + std::clamp(meld->count, 0, 4)));
    }
    case kMahjongQueryMeldKind: {
      const qnMahjongMeld* meld = NamedMeld(game, values);
      if (!meld) return Fail(values);
      return Answer(values, {Word(meld->kind)});
    }
    case kMahjongQueryMeldCount: return MeldCount(game, values);
    case kMahjongQueryDeadWall: return DeadWall(game, values);
    case kMahjongQueryDoraIndicatorCount: return Answer(values, {game.dora_indicators});
    case kMahjongQueryReadyDeclared: {
      // A missing player means player 0 here, while the ready-hand query below fails without one;
      // both give true as -1.
      const int player = values.empty() ? 0 : values[0];
      if (!IsPlayer(game, player)) return Fail(values);
      return Answer(values, {game.players[player].ready ? -1 : 0});
    }
    case kMahjongQueryReadyHand:
      if (values.empty() || !IsPlayer(game, values[0])) return Fail(values);
      return Answer(values, {IsReadyHand(game, values[0]) ? -1 : 0});
    case kMahjongQueryWinItems: return WinItems(game, values);
    case kMahjongQueryWinScore: return WinScore(game, values);
    case kMahjongQueryWaitsAfterDiscard:
      // WaitsAfterDiscardQuery passes current_player on unchecked, so it is checked here first.
      if (!IsPlayer(game, game.current_player)) return Fail(values);
      return WaitsAfterDiscardQuery(game, values);
    case kMahjongQueryLastDecomposition:
      return Answer(values, QueryValues(game.last_win_decomposition, game.last_win_decomposition + 5));
    case kMahjongQueryPoints: return AnswerPerPlayer(game, values, [&](int p) { return game.points[p]; });
    case kMahjongQueryPointChanges: return AnswerPerPlayer(game, values, [&](int p) { return game.point_changes[p]; });
    case kMahjongQueryRanks:
      return AnswerPerPlayer(game, values, [&](int p) {
        // A rank is the number of players with fewer points, so higher is better and ties share:
        // 30000, 25000, 25000, 20000 answer 3, 1, 1, 0.
        return static_cast<int32_t>(
            std::count_if(game.points, game.points + n, [&](int32_t other) { return other < game.points[p]; }));
      });
    case kMahjongQueryRoundInfo: return Answer(values, {game.round_wind, game.hand_in_round, game.first_dealer});
    case kMahjongQuerySeats:
      return AnswerPerPlayer(game, values, [&](int p) { return static_cast<int32_t>(SeatOf(game, p)); });
    case kMahjongQueryTilesLeft: return Answer(values, {game.tiles_left});
    case kMahjongQueryRepeatCount: return Answer(values, {game.repeat_count});
    case kMahjongQueryDepositCount: return Answer(values, {game.deposits});
    case kMahjongQueryComputerDiscard:
      if (values.empty() || !IsPlayer(game, values[0])) return Fail(values);
      return Answer(values, {ChooseDiscard(game, values[0])});
    case kMahjongQueryArmedAbilities: {
      if (values.empty() || !IsPlayer(game, values[0])) return Fail(values);
      QueryValues armed;
      for (int ability = 0; ability < kAbilityCount; ++ability) {
        if (game.players[values[0]].abilities[ability].armed) armed.push_back(ability);
      }
      return Answer(values, std::move(armed));
    }
    case kMahjongQueryPendingKinds: {
      // Without pending actions the kinds are 0, a valid answer and not a failure.
      uint32_t kinds = 0;
      for (uint32_t action : game.pending_actions) kinds |= OptionKind(action);
      return Answer(values, {Word(kinds)});
    }
    case kMahjongQueryPendingActions: {
      QueryValues answer;
      for (uint32_t action : game.pending_actions) answer.push_back(Word(action));
      return Answer(values, std::move(answer));
    }
    case kMahjongQueryPendingPlaces: return PendingPlaces(game, values);
    case kMahjongQueryAbilities: return Abilities(game, values);
    default: return Fail(values);
  }
}

}  // namespace qn
