/*
 * Finds a message box by its caption on a test desktop, polls its pixels against the engine's
 * picture, then presses Return and waits until no window has that caption.
 */
#include "tests/app/desktop_engine_box.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/app/engine_box_picture.h"
#include "tests/support/screen_pictures.h"

namespace qvrtest {

void ExpectEngineBoxClosedByReturn(DesktopSession& desk, const pf::MessageBoxRequest& request,
                                   std::chrono::milliseconds appear_limit, std::chrono::milliseconds step_limit) {
  int width = 0, height = 0;
  const std::vector<uint8_t> expected = EngineBoxPicture(request, &width, &height);
  ASSERT_FALSE(expected.empty());
  const std::string& caption = request.caption_utf8;
  const std::string box = desk.WaitForWindow(caption, appear_limit);
  ASSERT_FALSE(box.empty()) << desk.QvrLog();
  RgbPicture shown;
  PictureDistance distance;
  // The wait's result is dropped: `shown` and `distance` keep the last read for the checks below.
  desk.WaitFor(
      [&] {
        if (!desk.ReadWindow(box, shown)) return false;
        distance = DistanceFromEngine(shown, expected, width, height);
        // One part in twenty may move: of 400 ink, 20 passes and 21 fails.
        return distance.far == 0 && distance.ink_moved * 20 <= distance.ink;
      },
      step_limit, std::chrono::milliseconds(200));
  EXPECT_EQ(shown.width, width);
  EXPECT_EQ(shown.height, height);
  // Without ink the ratio below would pass as 0 <= 0.
  EXPECT_GT(distance.ink, 200);  // the text and the button's word
  EXPECT_EQ(distance.far, 0);
  EXPECT_LE(distance.ink_moved * 20, distance.ink) << distance.ink_moved << " of " << distance.ink;
  ASSERT_TRUE(desk.GiveKeys(box)) << "the box never had the keys\n" << desk.Describe();
  ASSERT_TRUE(desk.Key("Return"));
  // The 1 ms limit keeps each look short, leaving the polling to the outer wait.
  EXPECT_TRUE(
      desk.WaitFor([&] { return desk.WaitForWindow(caption, std::chrono::milliseconds(1)).empty(); }, step_limit))
      << desk.QvrLog();
}

}  // namespace qvrtest
