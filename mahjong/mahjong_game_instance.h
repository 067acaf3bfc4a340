// The process's one mahjong game. It is built, and its generator seeded
// from the local time, before the first script runs.
#pragma once

struct qnMahjongGame;

namespace qn {

// Builds the game on the first call; app start-up calls it once so that the
// seed is the start time.
qnMahjongGame& ProcessMahjongGame();

}  // namespace qn
