/*
 * Turns written mahjong hands into tile words and melds with a small recursive-descent parser. One
 * cursor and one pool of copy numbers serve the whole text, so a hand's concealed tiles, melds and
 * winning tile never share a copy. The first error stops the parse and its reason travels up to
 * the caller. The fixture helpers report that reason as a test failure and still return what was
 * read.
 */
#include "tests/support/mahjong_notation.h"

#include <gtest/gtest.h>

#include <cctype>

namespace qvrtest {

namespace {

int SuitOfLetter(char letter) {
  switch (letter) {
    case 'm': return 0;
    case 'p': return 1;
    case 's': return 2;
    case 'z': return 3;
    default: return -1;
  }
}

// Hands out copy numbers 0-3 per face: red fives the lowest free copy,
// every other tile the highest, as a game with 1 or 2 red fives deals them.
class CopyPool {
 public:
  // Bit n of the face's byte marks copy n as taken. "055m" gives the red five copy 0 and the
  // others 3 and 2. False once all four are gone.
  bool Take(int kind, bool red, int& copy) {
    uint8_t& used = used_[kind];
    for (int step = 0; step < 4; ++step) {
      const int candidate = red ? step : 3 - step;
      if (!(used & (1 << candidate))) {
        used |= static_cast<uint8_t>(1 << candidate);
        copy = candidate;
        return true;
      }
    }
    return false;
  }

 private:
  uint8_t used_[qn::kKindCodeCount] = {};
};

// Keeps a reference to the text, which must outlive the parser. Each method leaves `at` just past
// what it read, or returns false with `why` set.
struct Parser {
  explicit Parser(const std::string& notation) : text(notation) {}

  const std::string& text;
  size_t at = 0;
  CopyPool copies;
  std::string why;

  bool Fail(const std::string& reason) {
    why = reason + " at " + std::to_string(at) + " in \"" + text + "\"";
    return false;
  }

  // Digits followed by a suit letter: "123m" or "0p".
  bool Group(std::vector<uint32_t>& tiles) {
    const size_t start = at;
    while (at < text.size() && std::isdigit(static_cast<unsigned char>(text[at]))) ++at;
    if (at == start || at >= text.size()) return Fail("digits and a suit letter expected");
    const int suit = SuitOfLetter(text[at]);
    if (suit < 0) return Fail("unknown suit letter");
    // The suit letter comes after its digits, so they are scanned first and read again once the
    // suit is known.
    for (size_t i = start; i < at; ++i) {
      int digit = text[i] - '0';
      const bool red = digit == 0;
      if (red && suit == qn::kHonourSuit) return Fail("red honour");
      if (red) digit = 5;
      // Honours go up to 7 only; their 0 was refused above as a red tile. In the other suits 0 has
      // already become 5.
      if (suit == qn::kHonourSuit ? digit > 7 : digit < 1) return Fail("no such tile");
      const int number = digit - 1;
      int copy = 0;
      if (!copies.Take(qn::MakeKind(suit, number), red, copy)) return Fail("a fifth tile of one face");
      tiles.push_back(qn::MakeTileWord(suit, number, copy) | (red ? qn::kTileRedFive : 0));
    }
    ++at;
    return true;
  }

  // Reads from '[' to ']' and then works out the meld's kind from its tiles and seat mark. Several
  // groups may stand inside one bracket, so "[5p55p<]" is the same triplet as "[555p<]".
  bool Meld(qnMahjongMeld& meld) {
    ++at;  // '['
    std::vector<uint32_t> tiles;
    while (at < text.size() && std::isdigit(static_cast<unsigned char>(text[at]))) {
      if (!Group(tiles)) return false;
    }
    int slot = -1;
    bool added = false;
    if (at < text.size() && (text[at] == '<' || text[at] == '^' || text[at] == '>')) {
      slot = text[at] == '<' ? 0 : (text[at] == '^' ? 1 : 2);
      ++at;
      if (at < text.size() && text[at] == '+') {
        added = true;
        ++at;
      }
    }
    if (at >= text.size() || text[at] != ']') return Fail("']' expected");
    ++at;
    if (tiles.size() < 3 || tiles.size() > 4) return Fail("a meld holds three or four tiles");
    bool equal = true, run = tiles.size() == 3;
    for (size_t i = 1; i < tiles.size(); ++i) {
      equal = equal && qn::TileKind(tiles[i]) == qn::TileKind(tiles[0]);
      // Each tile is compared with the first, so a run must be written upwards: "[345m<]" passes,
      // "[354m<]" does not.
      run = run && qn::TileKind(tiles[i]) == qn::TileKind(tiles[0]) + static_cast<int>(i);
    }
    // Honours have consecutive kinds too, but "[123z<]" is no run.
    if (run && qn::TileSuit(tiles[0]) == qn::kHonourSuit) run = false;
    uint32_t kind = 0;
    if (tiles.size() == 4 && equal) {
      if (slot < 0) {
        kind = qn::kOptionConcealedQuad;
        slot = 0;
      } else if (added) {
        kind = qn::kOptionAddedQuad;
      } else {
        kind = qn::kOptionClaimQuad;
        // Integer division moves only the right seat: 2 + 2 / 2 = 3, while 0 and 1 stay.
        slot += slot / 2;  // a claimed quad lays its claimed tile at 0, 1 or 3
      }
    } else if (tiles.size() == 3 && equal && slot >= 0 && !added) {
      kind = qn::kOptionClaimTriplet;
    } else if (run && slot >= 0 && !added) {
      kind = qn::kOptionClaimRun;
    } else {
      return Fail("not a triplet, run or quad with its seat");
    }
    meld = {};
    for (size_t i = 0; i < tiles.size(); ++i) meld.tiles[i] = tiles[i];
    meld.count = static_cast<int32_t>(tiles.size());
    // The kind's flag and the slot share one word.
    meld.kind = kind | static_cast<uint32_t>(slot);
    return true;
  }

  // Dispatches on the next character until the text ends. Anything that is not a space, '[' or '+'
  // is tried as a group, so a stray character fails there. `out` is cleared first and may be
  // partly filled on failure.
  bool Hand(MahjongHandSpec& out) {
    out = {};
    while (at < text.size()) {
      const char c = text[at];
      if (std::isspace(static_cast<unsigned char>(c))) {
        ++at;
      } else if (c == '[') {
        if (out.melds.size() >= qn::kMaxMelds) return Fail("more than five melds");
        qnMahjongMeld meld;
        if (!Meld(meld)) return false;
        out.melds.push_back(meld);
      } else if (c == '+') {
        if (out.has_winning_tile) return Fail("a second winning tile");
        ++at;
        std::vector<uint32_t> winning;
        if (!Group(winning)) return false;
        if (winning.size() != 1) return Fail("one winning tile");
        out.has_winning_tile = true;
        out.winning_tile = winning[0];
      } else if (!Group(out.tiles)) {
        return false;
      }
    }
    return true;
  }
};

}  // namespace

bool ParseMahjongHand(const std::string& text, MahjongHandSpec& out, std::string* why) {
  Parser parser(text);
  if (parser.Hand(out)) return true;
  if (why) *why = parser.why;
  return false;
}

MahjongHandSpec MahjongHand(const std::string& text) {
  MahjongHandSpec spec;
  std::string why;
  if (!ParseMahjongHand(text, spec, &why)) ADD_FAILURE() << why;
  return spec;
}

std::vector<uint32_t> MahjongTiles(const std::string& text) {
  MahjongHandSpec spec = MahjongHand(text);
  if (!spec.melds.empty() || spec.has_winning_tile) ADD_FAILURE() << "plain tiles expected in \"" << text << "\"";
  return spec.tiles;
}

// Parses every digit as a hand of its own, with a fresh copy pool. "11111m" therefore gives five
// kinds, where a single hand would refuse the fifth tile. Groups must be parted by spaces, because
// the last character of each is taken as its suit letter. A 0 yields the same kind as a 5.
std::vector<int> MahjongKinds(const std::string& text) {
  std::vector<int> kinds;
  // Kinds may repeat more than four times, so each group is parsed alone.
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find(' ', start);
    if (end == std::string::npos) end = text.size();
    if (end > start) {
      for (char c : text.substr(start, end - start - 1)) {
        for (uint32_t tile : MahjongTiles(std::string(1, c) + text[end - 1])) kinds.push_back(qn::TileKind(tile));
      }
    }
    start = end + 1;
  }
  return kinds;
}

}  // namespace qvrtest
