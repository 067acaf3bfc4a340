// The hand's state machine: each poll runs one step and answers with an
// event (the code of the state run, then its values); the commands of the
// hand's course steer it between polls, each admitted only where it fits.
#pragma once

#include <cstdint>
#include <vector>

struct qnMahjongGame;

namespace qn {

// One step (query 0). Answers 1 with the event, or 0 with nothing before
// the game has started.
int RunMahjongStep(qnMahjongGame& game, std::vector<int32_t>& event);

// Commands 10003-10014; 0 and nothing changed when the state does not
// admit the command or its values are out of range.
int MahjongHandCommand(qnMahjongGame& game, int32_t code, std::vector<int32_t>& values);

}  // namespace qn
