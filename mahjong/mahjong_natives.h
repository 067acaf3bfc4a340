// The mahjong natives (470-513) of the script task's table: each forwards to
// one operation of the qnMahjongScript whose handle id the script holds.
#pragma once

namespace qn {

// Puts the natives into the script task's table; app start-up calls it
// before the first script runs.
void RegisterMahjongNatives();

}  // namespace qn
