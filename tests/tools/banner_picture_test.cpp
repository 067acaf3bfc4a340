// The version dialog's banner, read while another thread keeps swapping a
// folder on the way for a link that leads out of the game folder.
#include "tools/banner_picture.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/bmp_psd_writer.h"
#include "tests/support/folder_link_flipper.h"
#include "tests/support/temp_dir.h"

namespace {

std::string BlankBitmap(uint32_t width) {
  const std::vector<uint8_t> bmp = qvrtest::WriteBmp(std::vector<uint8_t>(width * 2 * 4), width, 2, 32);
  return std::string(bmp.begin(), bmp.end());
}

// The inside banner is 6 pixels wide, the outside one 9: a banner of 9 would
// be the outside file shown.
TEST(BannerPicture, ALinkSwappedInAfterTheCheckShowsNothingFromOutside) {
  constexpr int kLoads = 1000;
  qvrtest::TempDir dir;
  dir.WriteFile("game/race/banner.bmp", BlankBitmap(6));
  dir.WriteFile("outside/banner.bmp", BlankBitmap(9));
  const qvrtest::RaceReads reads = qvrtest::ReadWhileFolderLinkFlips(dir, kLoads, [] {
    qnBannerPicture picture;
    if (!qn::LoadBannerPicture("race\\banner.bmp", picture)) return qvrtest::RaceRead::Nothing;
    if (picture.width == 6) return qvrtest::RaceRead::Inside;
    return picture.width == 9 ? qvrtest::RaceRead::Outside : qvrtest::RaceRead::Nothing;
  });
  EXPECT_TRUE(reads.race.reached) << reads.race;
  EXPECT_EQ(reads.outside, 0);
  EXPECT_GT(reads.inside, 0);
}

}  // namespace
