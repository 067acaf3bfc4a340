/*
 * Checks how tiles, their places and options are packed into integers and read back, and how one
 * kind follows another. The first tests fix the bit layout with literal words, so a changed shift
 * or mask fails even where packing and unpacking still agree. The later ones walk the order of
 * kinds in both directions, first on chosen pairs and then on the full set of faces.
 */
#include <gtest/gtest.h>

#include "mahjong/mahjong_tiles.h"
#include "tests/support/mahjong_notation.h"

namespace qvrtest {
namespace {

TEST(MahjongTiles, TileWordFields) {
  const uint32_t red_five_of_pins = 0x1000 | 0x140 | 2;
  EXPECT_EQ(qn::TileSuit(red_five_of_pins), 1);
  EXPECT_EQ(qn::TileNumber(red_five_of_pins), 4);
  EXPECT_EQ(qn::TileCopy(red_five_of_pins), 2);
  // A kind is suit * 16 + number, here 16 + 4.
  EXPECT_EQ(qn::TileKind(red_five_of_pins), 20);
  // The marks laid on a tile do not change its kind.
  EXPECT_EQ(qn::TileKind(red_five_of_pins | qn::kTileTaken | qn::kTileTurnedOver | qn::kTileClaimed), 20);
  EXPECT_EQ(qn::MakeTileWord(3, 6, 3), 0x363u);
}

TEST(MahjongTiles, FacesAreTheThirtyFourKinds) {
  int faces = 0;
  // Each true adds one. Kinds 9 to 15 are a gap, because a suit spans sixteen codes but has nine
  // numbers.
  for (int kind = 0; kind < qn::kKindCodeCount; ++kind) faces += qn::IsFaceKind(kind);
  EXPECT_EQ(faces, qn::kFaceCount);
  EXPECT_EQ(qn::FaceKind(0), 0);
  EXPECT_EQ(qn::FaceKind(9), 16);
  // The last face of the third suit: 2 * 16 + 8.
  EXPECT_EQ(qn::FaceKind(26), 40);
  EXPECT_EQ(qn::FaceKind(27), 48);
  EXPECT_EQ(qn::FaceKind(33), 54);
  EXPECT_FALSE(qn::IsFaceKind(9));
  EXPECT_FALSE(qn::IsFaceKind(55));
}

TEST(MahjongTiles, LocationUnpacksToAreaOwnerAndIndex) {
  const qn::TileLocation at = qn::UnpackLocation(0x20105);
  EXPECT_EQ(at.area, 0x20000u);
  EXPECT_EQ(at.owner, 1);
  EXPECT_EQ(at.index, 5);
  // A meld's index holds the meld number times 16 plus the slot.
  const qn::TileLocation meld = qn::UnpackLocation(qn::MakeLocation(qn::TileArea::kMeld, 3, 2 * 16 + 3));
  EXPECT_EQ(meld.area, 0x30000u);
  EXPECT_EQ(meld.owner, 3);
  EXPECT_EQ(meld.index, 0x23);
}

TEST(MahjongTiles, NextKindNamesTheDoraOfAnIndicator) {
  struct Row {
    const char* indicator;
    const char* dora;
  };
  const Row rows[] = {
      {"1m", "2m"}, {"9m", "1m"}, {"9p", "1p"}, {"8s", "9s"},  // suits wrap at nine
      {"1z", "2z"}, {"4z", "1z"},                              // winds wrap at north
      {"5z", "6z"}, {"6z", "7z"}, {"7z", "5z"},                // dragons wrap among themselves
  };
  for (const Row& row : rows) {
    const int indicator = MahjongKinds(row.indicator)[0], dora = MahjongKinds(row.dora)[0];
    EXPECT_EQ(qn::NextKind(indicator), dora) << row.indicator;
    EXPECT_EQ(qn::PreviousKind(dora), indicator) << row.dora;
  }
}

TEST(MahjongTiles, PreviousKindUndoesNextKindForEveryFace) {
  for (int face = 0; face < qn::kFaceCount; ++face) {
    const int kind = qn::FaceKind(face);
    EXPECT_TRUE(qn::IsFaceKind(qn::NextKind(kind))) << kind;
    EXPECT_EQ(qn::PreviousKind(qn::NextKind(kind)), kind) << kind;
  }
}

TEST(MahjongTiles, OptionWordFields) {
  const uint32_t option = qn::MakeOption(qn::kOptionClaimRun, 3, 11, 2);
  // The first index goes to bits 8 to 11 and the second to bits 12 to 15, so 3 and 11 give 0xb300.
  EXPECT_EQ(option, 0x4b302u);
  EXPECT_EQ(qn::OptionKind(option), qn::kOptionClaimRun);
  EXPECT_EQ(qn::OptionIndexC(option), 3);
  EXPECT_EQ(qn::OptionIndexD(option), 11);
}

}  // namespace
}  // namespace qvrtest
