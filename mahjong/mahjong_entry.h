// The two ways scripts reach the game: commands change it, queries read it.
// Both take a vector of 32-bit integers, replace its contents with their
// answer and return 1 (done) or 0 (refused, or nothing to answer).
#pragma once

#include <cstdint>
#include <vector>

struct qnMahjongGame;

namespace qn {

int MahjongQuery(qnMahjongGame& game, int32_t code, std::vector<int32_t>& values);
int MahjongCommand(qnMahjongGame& game, int32_t code, std::vector<int32_t>& values);

}  // namespace qn
