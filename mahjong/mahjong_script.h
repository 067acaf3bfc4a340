// qnMahjongScript: the object a script plays mahjong through. It turns the
// script's plain integers into commands and queries of the one process-wide
// game, keeps the last polled event, the candidate list and the winning
// hand's items, and can hold an event so that the next poll hands it back.
// Outputs are host pointers the caller has checked; a null output is
// skipped.
#pragma once

#include <cstdint>
#include <vector>

struct qnMahjongGame;

class qnMahjongScript {
 public:
  qnMahjongScript();  // plays the process's game
  explicit qnMahjongScript(qnMahjongGame& engine);

  void Destroy();

  int32_t SendCommand(int32_t code, std::vector<int32_t>& values);
  // The first `count` values; a negative count is refused (0).
  int32_t SendCommandValues(int32_t code, int32_t count, const int32_t* values);
  // character_types: players 1 to n-1; starting_points: four values, those
  // above 0 used. Either may be null.
  int32_t StartGame(int32_t players, int32_t round_limit, int32_t first_dealer, const int32_t red_fives[3],
                    const int32_t* character_types, const int32_t* starting_points);

  int32_t Poll();
  void HoldEvent();
  void ClearEvent() { event_.clear(); }
  int32_t GetEventParamCount() const;
  int32_t GetEventParam(int32_t a) const;
  int32_t GetCandidate(int32_t a) const;
  int32_t DecodeCandidate(int32_t a, int32_t* out4) const;
  int32_t GetScoreItem(int32_t a, int32_t* item, int32_t* han) const;

  void Discard(int32_t index);
  void RollDice(int32_t die1, int32_t die2);
  void ArrangeDeal(int32_t player, int32_t type, int32_t value);
  void ChooseOption(int32_t a);
  int32_t FilterOptionsByKind(int32_t kind_mask);
  // One value per player.
  int32_t SetPointChanges(const int32_t* values);
  int32_t SelectTurnAction(int32_t a);
  int32_t FilterTurnActionsByTile(int32_t position);
  int32_t CountTurnActionsForTile(int32_t position, int32_t kind);

  int32_t GetPlayerCount();
  int32_t GetCurrentPlayer();
  int32_t GetTurnActionFlags();
  int32_t GetFirstOption(int32_t player);
  int32_t DecodeOption(int32_t kind_mask, int32_t index, int32_t* out4);
  // Tile words of a wall side, a player's discards or hand.
  std::vector<int32_t> GetWallSide(int32_t side);
  std::vector<int32_t> GetDiscards(int32_t player);
  std::vector<int32_t> GetHandTiles(int32_t player);
  int32_t GetDeadWallTiles(int32_t* out14);
  int32_t GetDoraIndicator(int32_t a, int32_t lower);
  int32_t GetDoraIndicatorCount();
  int32_t IsReadyHand(int32_t player);
  // Points, minipoints, han, limit level, limit-hand multiple.
  void GetHandScore(int32_t player, int32_t* out[5]);
  std::vector<int32_t> GetWaitsAfterDiscard(int32_t hand_index);
  int32_t GetPoints(int32_t player);
  int32_t GetPointChanges(int32_t* out4);
  void GetRoundInfo(int32_t* round_wind, int32_t* hand_in_round, int32_t* first_dealer, int32_t* seats4);
  int32_t GetWallRemaining();
  int32_t GetRepeatCount();
  int32_t GetDepositCount();
  int32_t GetCpuChoice(int32_t player);
  int32_t GetPendingActionKinds();
  int32_t DecodePendingAction(int32_t index, int32_t* out4);

  const std::vector<int32_t>& event() const { return event_; }
  const std::vector<int32_t>& candidates() const { return candidates_; }
  const std::vector<int32_t>& score_items() const { return score_items_; }

 private:
  std::vector<int32_t> Query(int32_t code, std::vector<int32_t> args);
  int32_t FirstOf(int32_t code, std::vector<int32_t> args, int32_t otherwise);

  qnMahjongGame* engine_;
  std::vector<int32_t> event_;
  std::vector<int32_t> candidates_;
  std::vector<int32_t> score_items_;
  int32_t last_event_code_ = -1;
  int32_t held_event_code_ = -1;
  std::vector<int32_t> held_event_;
};

namespace qn {

// Splits an option or candidate word into up to four hand indexes by its
// kind; indexes not named are -1.
void DecodeOptionWord(uint32_t word, int32_t out[4]);

}  // namespace qn
