// Words the mahjong game describes tiles, places on the table and actions
// with. Scripts read and write these words as plain integers, so their bits
// are fixed.
#pragma once

#include <cstdint>

namespace qn {

// A tile word: suit in bits 8-9 (0-2 numbered suits, 3 honours), number in
// bits 4-7 (0-8; for honours 0-3 the winds in seat order, 4-6 the dragons),
// copy in bits 0-1, and the red-five mark. The kind (suit × 16 + number)
// names the 34 faces: 0-8, 16-24, 32-40 and 48-54.
constexpr uint32_t kTileRedFive = 0x1000;
constexpr int kHonourSuit = 3;
constexpr int kKindCodeCount = 64;  // kind codes span 0-63; 34 of them are faces
constexpr int kFaceCount = 34;
constexpr int kTileCount = 136;

// Marks put on tile words while they lie on the table.
constexpr uint32_t kTileTaken = 0x80000000;    // drawn from the wall, or gone from a hand
constexpr uint32_t kTileTurnedOver = 0x10000;  // a revealed indicator, or a discard on the table
constexpr uint32_t kTileClaimed = 4;           // a discard another player took into a meld

constexpr int TileSuit(uint32_t word) { return static_cast<int>((word >> 8) & 3); }
constexpr int TileNumber(uint32_t word) { return static_cast<int>((word >> 4) & 0xf); }
constexpr int TileCopy(uint32_t word) { return static_cast<int>(word & 3); }
constexpr int TileKind(uint32_t word) { return static_cast<int>((word >> 4) & 0x3f); }
constexpr int KindSuit(int kind) { return (kind >> 4) & 3; }
constexpr int KindNumber(int kind) { return kind & 0xf; }
constexpr int MakeKind(int suit, int number) { return suit * 16 + number; }
constexpr uint32_t MakeTileWord(int suit, int number, int copy) {
  return static_cast<uint32_t>(suit * 256 + number * 16 + copy);
}

// Whether a kind code names one of the 34 faces.
constexpr bool IsFaceKind(int kind) {
  if (kind < 0 || kind >= kKindCodeCount) return false;
  return KindSuit(kind) == kHonourSuit ? KindNumber(kind) <= 6 : KindNumber(kind) <= 8;
}
constexpr bool IsHonourKind(int kind) { return KindSuit(kind) == kHonourSuit; }
constexpr bool IsWindKind(int kind) { return IsHonourKind(kind) && KindNumber(kind) <= 3; }
constexpr bool IsDragonKind(int kind) { return IsHonourKind(kind) && KindNumber(kind) >= 4; }
// Ones and nines of the numbered suits.
constexpr bool IsTerminalKind(int kind) {
  return !IsHonourKind(kind) && (KindNumber(kind) == 0 || KindNumber(kind) == 8);
}
constexpr bool IsSimpleKind(int kind) { return !IsHonourKind(kind) && !IsTerminalKind(kind); }
constexpr bool IsTerminalOrHonourKind(int kind) { return IsTerminalKind(kind) || IsHonourKind(kind); }
// The all-green faces: 2, 3, 4, 6 and 8 of the third suit and the green dragon.
constexpr bool IsGreenKind(int kind) {
  return kind == MakeKind(2, 1) || kind == MakeKind(2, 2) || kind == MakeKind(2, 3) || kind == MakeKind(2, 5) ||
         kind == MakeKind(2, 7) || kind == MakeKind(kHonourSuit, 5);
}
// The thirteen kinds of the thirteen-orphans hand: the terminals, then the
// honours.
inline constexpr int kOrphanKinds[13] = {0, 8, 16, 24, 32, 40, 48, 49, 50, 51, 52, 53, 54};

// The faces in kind order, 0-33 -> kind code.
constexpr int FaceKind(int face) { return face < 27 ? MakeKind(face / 9, face % 9) : MakeKind(kHonourSuit, face - 27); }

// The dora that an indicator of the given kind names, and its inverse.
int NextKind(int kind);
int PreviousKind(int kind);

// A location word: area in bits 16-23, owner (wall side or player) in bits
// 8-15, index in bits 0-7 (for melds: meld number × 16 + slot).
enum class TileArea : uint32_t { kWall = 0, kDiscards = 0x10000, kHand = 0x20000, kMeld = 0x30000 };
constexpr uint32_t MakeLocation(TileArea area, int owner, int index) {
  return static_cast<uint32_t>(area) | static_cast<uint32_t>((owner & 0xff) << 8) | static_cast<uint32_t>(index & 0xff);
}
struct TileLocation {
  uint32_t area;  // the masked area value: 0, 0x10000, 0x20000 or 0x30000
  int owner;
  int index;
};
TileLocation UnpackLocation(uint32_t location);

// Option words: what a player may do. The kind sits in the high bits, two
// hand indexes c (bits 8-11) and d (bits 12-15) below it, and pending actions
// carry the acting player (or a claimed discard's place) in the low byte.
// Meld kinds share the first five values, with the claimed tile's slot in
// their low 16 bits.
constexpr uint32_t kOptionClaimTriplet = 0x10000;
constexpr uint32_t kOptionClaimQuad = 0x20000;
constexpr uint32_t kOptionClaimRun = 0x40000;
constexpr uint32_t kOptionAddedQuad = 0x80000;
constexpr uint32_t kOptionConcealedQuad = 0x100000;
constexpr uint32_t kOptionReady = 0x1000000;
constexpr uint32_t kOptionWinOnDiscard = 0x10000000;
constexpr uint32_t kOptionSelfDrawnWin = 0x20000000;
constexpr uint32_t kOptionRefusedWaitDiscarded = 0x40000000;
constexpr uint32_t kOptionRefusedRunEndDiscarded = 0x80000000;

constexpr uint32_t OptionKind(uint32_t word) { return word & 0xffff0000u; }
constexpr int OptionIndexC(uint32_t word) { return static_cast<int>((word >> 8) & 0xf); }
constexpr int OptionIndexD(uint32_t word) { return static_cast<int>((word >> 12) & 0xf); }
constexpr uint32_t MakeOption(uint32_t kind, int c, int d, int low = 0) {
  return kind | static_cast<uint32_t>((d & 0xf) << 12) | static_cast<uint32_t>((c & 0xf) << 8) |
         static_cast<uint32_t>(low & 0xff);
}

}  // namespace qn
