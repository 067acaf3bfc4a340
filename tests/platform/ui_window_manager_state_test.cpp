// What the window server makes of the window manager's state reports on a
// window the engine holds windowed: each request to enlarge it reaches the
// engine once, however many reports of it are handled together.
#include <gtest/gtest.h>

#include <vector>

#include "platform/ui/window_manager_state.h"

namespace ui_window_manager_state_test {

using pf::EnlargementRequests;
using pf::WindowManagerState;

// A report of the state as it reads when handled, or the server's own
// switch of the window's full screen.
struct Step {
  bool own_switch;
  WindowManagerState state;
};

constexpr Step kPlain{false, {false, false}};
constexpr Step kFullScreen{false, {true, false}};
constexpr Step kMaximised{false, {false, true}};
constexpr Step kOwnSwitch{true, {}};

struct Case {
  const char* what;
  std::vector<Step> steps;
  int requests;
};

TEST(WindowManagerEnlargementRequests, EachRequestReachesTheEngineOnce) {
  const Case cases[] = {
      {"one request, one report", {kFullScreen}, 1},
      // The manager reported its state twice; both reads find full screen.
      {"one request, reports handled together", {kFullScreen, kFullScreen, kFullScreen}, 1},
      {"a maximise, then full screen before it was taken back", {kMaximised, kFullScreen}, 1},
      // Refused: the server took the enlargement back, and the player asks again.
      {"asked again once taken back", {kFullScreen, kPlain, kFullScreen}, 2},
      // The engine entered and left its own full screen meanwhile: the
      // manager's state from then says nothing of the new request.
      {"asked again after the engine's own switches", {kFullScreen, kOwnSwitch, kFullScreen}, 2},
      {"nothing asked", {kPlain, kPlain}, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EnlargementRequests requests;
    int made = 0;
    for (const Step& step : c.steps) {
      if (step.own_switch) {
        requests.Forget();
      } else if (requests.IsNew(step.state)) {
        ++made;
      }
    }
    EXPECT_EQ(made, c.requests);
  }
}

}  // namespace ui_window_manager_state_test
