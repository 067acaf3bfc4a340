// A button attached to a hidden plane in the real qvr, headless: the window
// server clicks the middle of the window at every frame, where the button
// lies. While the plane is hidden no click may reach the button; once the
// plane shows, one must. Only that order reaches the script's quit.
#include <gtest/gtest.h>

#include <string>

#include "tests/app/headless_game.h"
#include "tests/support/settings_xml.h"
#include "tests/support/temp_dir.h"

namespace {

// G4 the plane, G8 this task (the button reports to it), G12 the button, G16
// the frames left while the plane is hidden, G20 a small plane in a corner
// whose alpha changes every frame, so that every frame is presented (and so
// clicked) while the big plane is hidden; events are read into G64.
constexpr const char* kHiddenPlaneButtonScript = R"(
.globals 128
.string 32 "PLANE"
.string 48 "FE Button"
.string 96 "BLINK"
  native 68 0
  popto G8
  push 2          ; a plane over the whole screen
  push G8
  push 32
  native 66 12
  popto G4
  push G4
  push f:320.0
  push f:240.0
  push 0xFF000000
  native 79 16
  push G4         ; hidden
  push 0
  native 92 8
  push 2
  push G8
  push 96
  native 66 12
  popto G20
  push G20
  push f:16.0
  push f:16.0
  push 0xFFFFFFFF
  native 79 16
  push G20
  push 1
  native 92 8
  push 6          ; a button on the plane
  push G4
  push 48
  native 66 12
  popto G12
  push G12
  push 0
  push 0
  push 20         ; width
  push 20         ; height
  push 0          ; priority
  push 0          ; user value
  native 104 28
  push G12        ; attached over the middle of the 320 x 240 screen
  push f:150.0
  push f:110.0
  push f:0.0
  native 90 16
  push G12        ; shown, over the hidden plane
  push 1
  native 92 8
  set G16 60
  drop
hidden:
  push 64
  native 71 4
  jz @frame
  eq G68.s s:-65533  ; pressed
  jz @hidden
  eq G72 G12         ; by the button over the hidden plane
  jnz @stay
  jmp @hidden
frame:
  push G20
  push G16
  native 94 8
  native 65 0
  predec G16
  jnz @hidden
  push G4         ; the plane shows, and the button with it
  push 1
  native 92 8
press:
  push 64
  native 71 4
  jz @press
  eq G68.s s:-65533
  jz @press
  eq G72 G12
  jz @press
  eq G76 0           ; virtual button 0
  jz @press
  push 0
  native 9 4
stay:
  native 65 0
  jmp @stay
)";

TEST(ButtonRun, AClickOnAButtonOverAHiddenPlaneDoesNothingUntilThePlaneShows) {
  qvrtest::TempDir dir;
  const qvrtest::XmlKeys left_button = {{"KEYCUSTOMIZE/key00/name", "decide"}, {"KEYCUSTOMIZE/key00/mouse1", "1"}};
  qvrtest::WriteSmallGame(dir, qvrtest::SmallGameKeys("button run", left_button),
                          {{"START.QNS", kHiddenPlaneButtonScript}});
  const qvrtest::HeadlessRun run = qvrtest::RunHeadlessQvr(dir, "QVR_MSGBOX_ANSWER=no QVR_CLICK_EVERY=1", 30, false);
  EXPECT_TRUE(qvrtest::ExitedCleanly(run)) << run.log;
  EXPECT_EQ(run.log.find("message box"), std::string::npos) << run.log;
}

}  // namespace
