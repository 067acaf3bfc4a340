// A short written form of mahjong tiles for test fixtures:
//   "123m 456p 789s 1234567z"  numbers then the suit (z: winds E S W N, then
//                              the white, green and red dragons); 0 is a red five
//   "[555p<]"                  a meld: the claimed seat < left, ^ across, > right;
//                              three equal tiles a triplet, three in a row a run,
//                              four equal a quad (concealed without a seat, added
//                              with + after the seat)
//   "+3m"                      the winning tile (the tile drawn or claimed last)
// Each tile gets its own copy number, red fives the lowest ones.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "mahjong/mahjong_game.h"

namespace qvrtest {

struct MahjongHandSpec {
  std::vector<uint32_t> tiles;  // the concealed tiles, without the winning tile
  std::vector<qnMahjongMeld> melds;
  bool has_winning_tile = false;
  uint32_t winning_tile = 0;
};

// False with the reason for text that is not a hand (more than four of one
// face, a meld that is neither triplet, run nor quad, an unknown letter).
bool ParseMahjongHand(const std::string& text, MahjongHandSpec& out, std::string* why);

// The same for fixtures, failing the running test on bad text.
MahjongHandSpec MahjongHand(const std::string& text);
std::vector<uint32_t> MahjongTiles(const std::string& text);

// Kinds written in the same form ("1m 5z" -> 0, 52).
std::vector<int> MahjongKinds(const std::string& text);

}  // namespace qvrtest
