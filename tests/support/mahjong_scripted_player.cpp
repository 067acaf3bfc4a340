/*
 * Drives a game by polling it for one event at a time, logging the event and then sending the
 * reply it calls for. Start must succeed before polling. Replies depend only on the game's state,
 * the ready setting and the count of shuffles, so they add no randomness of their own.
 */
#include "tests/support/mahjong_scripted_player.h"

#include "mahjong/mahjong_entry.h"
#include "mahjong/mahjong_entry_codes.h"
#include "mahjong/mahjong_game.h"
#include "mahjong/mahjong_states.h"
#include "mahjong/mahjong_tiles.h"

namespace qvrtest {

bool MahjongScriptedPlayer::Start(int players, int round_limit, int first_dealer, int character_type,
                                  int32_t starting_points) {
  // A flat list of entries: a code, a seat where the entry is per player, then the value. All four
  // seats are filled even for fewer players, and seat 0 keeps character type 0.
  std::vector<int32_t> setup = {0, players, 1, round_limit, 2, first_dealer};
  for (int p = 0; p < 4; ++p) {
    setup.insert(setup.end(), {4, p, p == 0 ? 0 : character_type});
    setup.insert(setup.end(), {5, p, starting_points});
  }
  // Copied before the first command, so the second gets the same values even if the first changes
  // its list.
  std::vector<int32_t> start = setup;
  return qn::MahjongCommand(game_, qn::kMahjongCommandSetup, setup) == 1 &&
         qn::MahjongCommand(game_, qn::kMahjongCommandStart, start) == 1;
}

// Chooses player 0's first option matching the mask, by its index in the list. Sends nothing if
// none matches.
void MahjongScriptedPlayer::TakeOptionOfKind(uint32_t kind_mask) {
  const std::vector<uint32_t>& options = game_.players[0].options;
  for (size_t i = 0; i < options.size(); ++i) {
    if (qn::OptionKind(options[i]) & kind_mask) {
      std::vector<int32_t> choice = {static_cast<int32_t>(i)};
      qn::MahjongCommand(game_, qn::kMahjongCommandChooseOption, choice);
      return;
    }
  }
}

void MahjongScriptedPlayer::Answer(const std::vector<int32_t>& event) {
  std::vector<int32_t> values;
  switch (event[0]) {
    case qn::kMahjongCommandShuffle:
      qn::MahjongCommand(game_, qn::kMahjongCommandShuffle, values);
      ++hands_;
      break;
    case qn::kMahjongCommandDice:
      // Dice the script picks; the seed decides the rest.
      values = {1 + hands_ % 6, 1 + (hands_ * 5 + 2) % 6};
      qn::MahjongCommand(game_, qn::kMahjongCommandDice, values);
      break;
    case qn::kStateOwnTurnOptions:
      if (game_.current_player != 0) break;
      TakeOptionOfKind(qn::kOptionSelfDrawnWin);
      // The win is tried first; ready is tried only if the game is still heading for the discard
      // choice afterwards.
      if (declare_ready_ && game_.next_state == qn::kStateBeforeDiscardChoice) TakeOptionOfKind(qn::kOptionReady);
      break;
    case qn::kStateClaimsOnDiscard:
    case qn::kStateClaimsOnAddedTile: TakeOptionOfKind(qn::kOptionWinOnDiscard); break;
    case qn::kStateAwaitDiscard: {
      // The list carries the seat in and the suggestion out; an empty one becomes -1.
      std::vector<int32_t> choice = {game_.current_player};
      qn::MahjongQuery(game_, qn::kMahjongQueryComputerDiscard, choice);
      values = {choice.empty() ? -1 : choice[0]};
      qn::MahjongCommand(game_, qn::kMahjongCommandDiscard, values);
      break;
    }
    default: break;
  }
}

// Returns 0 when the poll gave no event, and such polls still count towards PlayToEnd's limit.
int32_t MahjongScriptedPlayer::Step() {
  std::vector<int32_t> event;
  if (qn::MahjongQuery(game_, qn::kMahjongQueryStep, event) != 1 || event.empty()) return 0;
  log_.push_back(event);
  Answer(event);
  return event[0];
}

bool MahjongScriptedPlayer::PlayToEnd(int max_polls) {
  for (int poll = 0; poll < max_polls; ++poll) {
    if (Step() == qn::kStateGameOver) return true;
  }
  return false;
}

std::string MahjongScriptedPlayer::LogText() const {
  std::string text;
  for (const std::vector<int32_t>& event : log_) {
    for (size_t i = 0; i < event.size(); ++i) {
      if (i) text += ' ';
      text += std::to_string(event[i]);
    }
    text += '\n';
  }
  return text;
}

}  // namespace qvrtest
