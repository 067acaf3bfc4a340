// A player's desktop for a test: a private X server of a chosen size and
// depth, optionally with a small window manager on it, the real qvr started
// in a game folder on that display, input sent through the X server (XTest,
// by xdotool) and the screen read back as a picture. Everything it started
// ends with the object, in reverse order, so a test that fails half-way
// leaves no server, window manager or game behind.
//
// Every wait is a bounded poll on a condition: on a loaded machine the
// bounds are generous, but a test that gets what it waits for goes on at
// once.
#pragma once

#include <chrono>
#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "tests/support/child_process.h"
#include "tests/support/screen_pictures.h"
#include "tests/support/thread_sanitizer.h"
#include "tests/support/xvfb_server.h"

namespace qvrtest {

// Bounds of a desktop test's waits. A wait ends as soon as what it waits
// for holds: the bounds only say when to give up, and are sized for the
// slowest place the suite runs, the sanitizer build on two cores that other
// builds share. There one step of the game (a window shown or switched, a
// menu drawn, the game's end with its leak check) takes tens of seconds
// where a quiet machine takes a fraction of one. A ThreadSanitizer build is
// about twice as slow again, and gets twice the time.
inline constexpr int kDesktopLimitStretch = kUnderThreadSanitizer ? 2 : 1;
inline constexpr std::chrono::seconds kDesktopStepLimit{90 * kDesktopLimitStretch};
// From the start of qvr to its first window or picture.
inline constexpr std::chrono::seconds kDesktopStartLimit{240 * kDesktopLimitStretch};

struct DesktopOptions {
  int width = 1280;
  int height = 800;
  int depth = 24;
  // Starts openbox on the display and waits until it manages windows. Keys
  // for what a player asks of it: Alt+F4 closes the focused window,
  // Super+F11 toggles its full screen, Super+F10 maximises it.
  bool window_manager = false;
};

struct ScreenRect {
  int x = 0, y = 0, width = 0, height = 0;
};

class DesktopSession {
 public:
  // "" when the tools the sessions need are installed; otherwise which are
  // missing, for the test's skip message. Openbox is asked for only when
  // `window_manager`, and the test's own `more` (say "wmctrl") too.
  static std::string MissingTools(bool window_manager, const std::vector<std::string>& more = {});

  // Starts the server (and the window manager) with its files in
  // `work_dir`, which must exist. Check ok().
  DesktopSession(const std::string& work_dir, const DesktopOptions& options);
  ~DesktopSession();
  DesktopSession(const DesktopSession&) = delete;
  DesktopSession& operator=(const DesktopSession&) = delete;

  bool ok() const { return error_.empty(); }
  const std::string& error() const { return error_; }
  // ":N"; "" when the session never started its server.
  const std::string& display() const { return server_ ? server_->display() : no_display_; }
  const DesktopOptions& options() const { return options_; }

  // Starts `program` (the real qvr) in `game_dir` on this display, with a
  // home, runtime and configuration folders of the session's own, sound to
  // nowhere and none of the test's own QVR_/SDL_/XDG_ variables; `env` comes
  // on top. Under ThreadSanitizer it draws with SDL's software renderer
  // (see StartQvr). Its stdout and stderr go to QvrLog().
  bool StartQvr(const std::string& program, const std::string& game_dir,
                const std::vector<std::pair<std::string, std::string>>& env = {});
  // True while qvr runs; once it ended, false with its wait status.
  bool QvrRunning(int* status = nullptr) { return qvr_.Running(status); }
  // Ends qvr now (for a test that is done with it).
  void StopQvr() { qvr_.Stop(SIGKILL); }
  // Sends qvr `signal` once and waits up to `limit` for its end; a qvr that
  // still runs then is killed. Its wait status.
  int SignalQvrAndWait(int signal, std::chrono::milliseconds limit);
  // Holds (SIGSTOP) or lets go on (SIGCONT) qvr or the window manager, so
  // that a test makes the desktop's events meet in the order it needs.
  bool SignalQvr(int signal);
  bool SignalWindowManager(int signal);
  // What qvr wrote so far. A log past kQvrLogQuoteLimit (a qvr flooding its
  // output, such as a library repeating one error a million times) comes as
  // its head and its tail around a line saying how much was left out: every
  // failed assertion quotes it, and a test's output must stay readable.
  std::string QvrLog() const;
  static constexpr std::size_t kQvrLogQuoteLimit = 256 * 1024;
  // For the message of a wait that ran out: whether qvr still runs (and,
  // where gdb is installed, where each of its threads stands) or how it
  // ended, the windows shown with their titles, the one the window manager
  // holds active and the one with the keys, qvr's log and the window
  // manager's.
  std::string Describe();
  // The folder HOME points to for qvr (XDG_DATA_HOME and the others lie in it).
  std::string HomeDir() const { return work_dir_ + "/home"; }

  // Polls `condition` every `step` until it holds (true) or `limit` passes
  // (false). Stops early, false, when qvr was started and has ended.
  bool WaitFor(const std::function<bool()>& condition, std::chrono::milliseconds limit,
               std::chrono::milliseconds step = std::chrono::milliseconds(50));

  // The X id of a mapped window whose title is exactly `title`, waited for
  // up to `limit`; "" when none came.
  std::string WaitForWindow(const std::string& title, std::chrono::milliseconds limit);
  // The X ids and titles of the windows shown now.
  std::vector<std::pair<std::string, std::string>> ShownWindows();
  // The X id of the window the window manager holds active, whose are the
  // keys it takes for itself (Alt+F4, Super+F11); "" for none or no window
  // manager.
  std::string ActiveWindow();
  // Asks the window manager to make the window active and waits (bounded)
  // until it says it is. xdotool's "windowactivate --sync" is no such wait:
  // it gives up after a while, and at once while no window was ever
  // active, and reports success either way.
  bool Activate(const std::string& window_id);
  // True once the window manager has taken every request sent to the X
  // server before this call (a window's move, say): it is asked for one
  // desktop more and is seen to have made it. True without a window
  // manager, where the server itself carries requests out in order.
  bool WindowManagerCaughtUp();
  // The X id of the window that has the X server's keyboard focus; "" for
  // none (or the pointer's window, which is no id).
  std::string FocusedWindow();
  // Waits (bounded) until the window holds the keyboard: the X server sends
  // it the keys and, with a window manager, the manager holds it active too,
  // so that the manager's own keys act on it. Only then is a key pressed for
  // it sure to arrive; a key pressed earlier may go to the window that had
  // the keys. For a window that the engine or the window manager gives the
  // keys itself (a new dialog, the game's window once the dialog went).
  bool WaitForKeys(const std::string& window_id);
  // Gives the window the keyboard, as a player's click on it does, and waits
  // as WaitForKeys does.
  bool GiveKeys(const std::string& window_id);
  // Where a window's inside (without the frame a window manager adds) lies
  // on the screen; false when it is gone.
  bool WindowGeometry(const std::string& window_id, ScreenRect& out);

  // Input through the X server, as a player's mouse and keyboard give it.
  bool MoveTo(int x, int y);
  bool Click(int button = 1);
  bool ButtonDown(int button = 1);
  bool ButtonUp(int button = 1);
  // Key names as xdotool knows them ("Return", "alt+s", "Down").
  bool Key(const std::string& keys);
  bool Type(const std::string& text);
  // xdotool's own words, for what the calls above do not cover
  // ("windowstate --add FULLSCREEN <id>", say); `output` gets its stdout.
  bool Xdotool(const std::vector<std::string>& words, std::string* output = nullptr);
  // Runs another tool of the desktop on this display to its end (bounded):
  // xprop, wmctrl. True on exit status 0; `output` gets its stdout.
  bool RunTool(const std::vector<std::string>& argv, std::string* output = nullptr);

  // The whole screen, or a rectangle of it, as the player sees it now.
  bool ReadScreen(RgbPicture& out);
  bool ReadRect(const ScreenRect& rect, RgbPicture& out);
  // A window's inside alone (quicker than the screen): left and top say
  // where it lies on the screen.
  bool ReadWindow(const std::string& window_id, RgbPicture& out);

  // What the last failing tool call said (and the window manager's log).
  const std::string& last_tool_error() const { return tool_error_; }

 private:
  // Has openbox through the keyboard map change of the first key a test
  // presses, before any test's key depends on openbox's bindings.
  bool SettleWindowManagerKeys();
  bool ReadXwdOf(const std::vector<std::string>& what, RgbPicture& out);
  // gdb's view of qvr's threads, summarised; "" without gdb or qvr.
  std::string QvrThreadStacks();

  DesktopOptions options_;
  std::string work_dir_;
  std::string error_;
  std::string tool_error_;
  std::unique_ptr<XvfbServer> server_;
  const std::string no_display_;
  ChildProcess window_manager_;
  ChildProcess qvr_;
  bool qvr_started_ = false;
};

}  // namespace qvrtest
