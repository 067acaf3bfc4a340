#include "tests/support/desktop_session.h"

#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include "tests/support/environment_failure.h"
#include "tests/support/temp_dir.h"
#include "tests/support/thread_stacks.h"

namespace qvrtest {

namespace {

using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

// A tool call is a moment's work on a quiet machine.
constexpr auto kToolLimit = kDesktopStepLimit;
// Openbox reads its configuration and takes the screen in well under a
// second on a quiet machine.
constexpr auto kWindowManagerLimit = kDesktopStepLimit;

bool OnPath(const std::string& program) {
  const char* path = std::getenv("PATH");
  std::istringstream folders(path ? path : "/usr/bin:/bin");
  std::string folder;
  while (std::getline(folders, folder, ':')) {
    if (!folder.empty() && access((folder + "/" + program).c_str(), X_OK) == 0) return true;
  }
  return false;
}

// Openbox's own configuration with keys for what a player asks of a window
// manager beyond it: Super+F11 toggles full screen, Super+F10 maximises
// (the way a title bar's button or a panel would ask). "" without it, and
// openbox then takes its defaults.
//
// Openbox names the new desktop in a box over the middle of the screen for
// most of a second after every switch, and a session switches once as it
// starts (see SettleWindowManagerKeys): a window read while the box was
// over it and again after it went differs where no window drew. The box is
// turned off.
std::string WindowManagerConfig() {
  std::string config = TempDir::ReadFile("/etc/xdg/openbox/rc.xml");
  const size_t keyboard = config.find("<keyboard>");
  if (keyboard == std::string::npos) return "";
  config.insert(keyboard + std::string_view("<keyboard>").size(),
                "<keybind key=\"W-F11\"><action name=\"ToggleFullscreen\"/></keybind>"
                "<keybind key=\"W-F10\"><action name=\"ToggleMaximize\"/></keybind>");
  constexpr std::string_view kPopupOpen = "<popupTime>", kPopupClose = "</popupTime>";
  for (size_t at = config.find(kPopupOpen); at != std::string::npos; at = config.find(kPopupOpen, at)) {
    const size_t end = config.find(kPopupClose, at);
    if (end == std::string::npos) return "";
    config.erase(at, end + kPopupClose.size() - at);
  }
  const size_t desktops = config.find("<desktops>");
  if (desktops == std::string::npos) return "";
  config.insert(desktops + std::string_view("<desktops>").size(), "<popupTime>0</popupTime>");
  return config;
}

// The running test's notes. They and the one function that writes them
// are file-local: no test file can name them (a unity batch shares them
// only with other sources of the harness's library), so only the session's
// own steps below note the machine's failure
// (tests/support/environment_failure.h).
EnvironmentNotes& TheRunningTestNotes() {
  static EnvironmentNotes notes;
  return notes;
}

// Notes `what` as the machine's failure for the running test, prints the
// line and returns it. Only the steps before qvr runs call it: once qvr
// runs, a failure is qvr's.
std::string NoteEnvironmentFailure(const std::string& what) {
  const std::string line = TheRunningTestNotes().Note(what);
  std::fprintf(stderr, "%s\n", line.c_str());
  return line;
}

}  // namespace

std::string NotedEnvironmentFailures() { return TheRunningTestNotes().All(); }

bool RunningTestNotesCarry(const std::string& message) { return TheRunningTestNotes().CarriedBy(message); }

void ClearRunningTestNotes() { TheRunningTestNotes().Clear(); }

std::string DesktopSession::MissingTools(bool window_manager, const std::vector<std::string>& more) {
  std::vector<std::string> needed = {"Xvfb", "xdotool", "xwd"};
  if (window_manager) needed.push_back("openbox");
  needed.insert(needed.end(), more.begin(), more.end());
  std::string missing;
  for (const std::string& tool : needed) {
    if (!OnPath(tool)) missing += (missing.empty() ? "" : ", ") + tool;
  }
  return missing;
}

DesktopSession::DesktopSession(const std::string& work_dir, const DesktopOptions& options)
    : options_(options), work_dir_(work_dir) {
  for (const char* folder : {"/home", "/run"}) std::filesystem::create_directories(work_dir_ + folder);
  // The runtime folder must be the user's alone, or libraries refuse it.
  std::filesystem::permissions(work_dir_ + "/run", std::filesystem::perms::owner_all);
  // A tool that is not on the PATH is not the machine failing for a while:
  // the test skips without one (MissingTools), or changed the PATH itself,
  // and a second run would find it no more than the first did.
  const std::string missing = MissingTools(options.window_manager);
  if (!missing.empty()) {
    error_ = "the desktop's tools are not on the PATH: " + missing;
    return;
  }
  // Until qvr runs, every step is the harness's own: one that fails is the
  // machine's (tests/support/environment_failure.h).
  server_ = std::make_unique<XvfbServer>(options.width, options.height, options.depth, work_dir_ + "/xvfb.log");
  if (!server_->ok()) {
    error_ =
        NoteEnvironmentFailure("no X server: " + server_->error()) + "\n" + TempDir::ReadFile(work_dir_ + "/xvfb.log");
    return;
  }
  // A server that gave its display number has opened its socket; a tool
  // that reaches it shows it also answers.
  if (!RunTool({"xdotool", "getdisplaygeometry"})) {
    error_ = NoteEnvironmentFailure("the X server " + display() + " did not answer: " + tool_error_);
    return;
  }
  if (!options.window_manager) return;
  ChildOptions wm;
  wm.argv = {"openbox", "--sm-disable"};
  const std::string config = WindowManagerConfig();
  if (!config.empty()) {
    const std::string path = work_dir_ + "/openbox-rc.xml";
    std::ofstream(path) << config;
    wm.argv.insert(wm.argv.end(), {"--config-file", path});
  }
  wm.output_path = work_dir_ + "/openbox.log";
  wm.unset_prefixes = {"DISPLAY=", "WAYLAND_DISPLAY=", "XDG_", "HOME="};
  wm.set = {{"DISPLAY", display()}, {"HOME", HomeDir()}, {"XDG_RUNTIME_DIR", work_dir_ + "/run"}};
  std::string error;
  if (!window_manager_.Start(wm, &error)) {
    error_ = NoteEnvironmentFailure("openbox did not start: " + error);
    return;
  }
  // A window manager that manages the screen publishes its desktops.
  const bool ready = WaitFor(
      [this] {
        return window_manager_.Running() && RunTool({"xdotool", "get_num_desktops"}, nullptr);
      },
      kWindowManagerLimit, milliseconds(100));
  if (!ready) {
    error_ = NoteEnvironmentFailure("openbox never took the screen (last: " + tool_error_ + ")") + "\n" +
             TempDir::ReadFile(work_dir_ + "/openbox.log");
    return;
  }
  if (!SettleWindowManagerKeys()) {
    error_ = NoteEnvironmentFailure("openbox never took its keys again: " + tool_error_);
  }
}

bool DesktopSession::SettleWindowManagerKeys() {
  // The first key pressed through XTest changes the server's keyboard map
  // (the keys now come from XTest's own keyboard), and openbox answers the
  // change by letting go of all its key bindings and taking them again, one
  // round trip to the server each. A key pressed meanwhile, a test's first
  // Alt+F4, goes to the focused window as any key: the window never closed.
  // So the session presses Shift, which nobody binds, before any test's key.
  if (!RunTool({"xdotool", "key", "shift"})) return false;
  // Openbox handles events in turn: once it follows a desktop switch asked
  // for after the key, it has taken its keys again. The switch there and
  // back leaves the desktop as openbox began it.
  const auto desktop_now = [this](std::string* desktop) {
    std::string said;
    if (!RunTool({"xdotool", "get_desktop"}, &said)) return false;
    *desktop = said.substr(0, said.find('\n'));
    return true;
  };
  std::string start;
  if (!desktop_now(&start)) return false;
  for (const std::string& desktop : {std::string(start == "0" ? "1" : "0"), start}) {
    if (!RunTool({"xdotool", "set_desktop", desktop})) return false;
    const bool switched = WaitFor(
        [&] {
          std::string now;
          return desktop_now(&now) && now == desktop;
        },
        kWindowManagerLimit, milliseconds(100));
    if (!switched) return false;
  }
  return true;
}

DesktopSession::~DesktopSession() {
  // The game first, then what it ran on.
  qvr_.Stop(SIGKILL);
  window_manager_.Stop(SIGTERM, 2000);
  server_.reset();
}

bool DesktopSession::StartQvr(const std::string& program, const std::string& game_dir,
                              const std::vector<std::pair<std::string, std::string>>& env) {
  ChildOptions options;
  options.argv = {program};
  options.working_dir = game_dir;
  options.output_path = work_dir_ + "/qvr.log";
  // Only what this run sets: not the headless switch the suite runs under.
  options.unset_prefixes = {"QVR_", "SDL_", "DISPLAY=", "WAYLAND_DISPLAY=", "XDG_", "HOME="};
  options.set = {{"DISPLAY", display()},
                 {"HOME", HomeDir()},
                 {"XDG_RUNTIME_DIR", work_dir_ + "/run"},
                 {"SDL_AUDIODRIVER", "dummy"}};
  if (kUnderThreadSanitizer) {
    // SDL's default renderer on a display without a graphics card draws
    // through the software GL driver, whose worker threads the sanitizer
    // cannot see into: their locking looks like races, and a suppression of
    // them would hide ours too (a picture uploaded while a thread of ours
    // writes it). The software renderer puts the same pixels into the
    // window's X image with no driver in between. It alone is not enough:
    // SDL would still back that image with a GL texture unless told not to.
    options.set.push_back({"SDL_RENDER_DRIVER", "software"});
    options.set.push_back({"SDL_FRAMEBUFFER_ACCELERATION", "0"});
  }
  for (const auto& entry : env) options.set.push_back(entry);
  std::string error;
  if (!qvr_.Start(options, &error)) {
    tool_error_ = "qvr did not start: " + error;
    return false;
  }
  qvr_started_ = true;
  return true;
}

int DesktopSession::SignalQvrAndWait(int signal, milliseconds limit) {
  qvr_.Stop(signal, static_cast<int>(limit.count()));
  int status = 0;
  qvr_.Running(&status);
  return status;
}

bool DesktopSession::SignalQvr(int signal) { return qvr_.Running() && kill(qvr_.pid(), signal) == 0; }

bool DesktopSession::SignalWindowManager(int signal) {
  return window_manager_.Running() && kill(window_manager_.pid(), signal) == 0;
}

std::string DesktopSession::QvrLog() const {
  std::string log = TempDir::ReadFile(work_dir_ + "/qvr.log");
  if (log.size() <= kQvrLogQuoteLimit) return log;
  // The head shows how qvr started, the tail what it did last.
  const std::size_t head = kQvrLogQuoteLimit / 4;
  const std::size_t tail = kQvrLogQuoteLimit - head;
  const std::size_t left_out = log.size() - head - tail;
  return log.substr(0, head) + "\n[... " + std::to_string(left_out) + " bytes of qvr's log left out ...]\n" +
         log.substr(log.size() - tail);
}

bool DesktopSession::WaitFor(const std::function<bool()>& condition, milliseconds limit, milliseconds step) {
  const auto deadline = Clock::now() + limit;
  for (;;) {
    if (condition()) return true;
    if (qvr_started_ && !qvr_.Running()) return false;
    if (Clock::now() >= deadline) return false;
    std::this_thread::sleep_for(step);
  }
}

std::vector<std::pair<std::string, std::string>> DesktopSession::ShownWindows() {
  // xdotool's title patterns miss titles outside ASCII (a dialog's Japanese
  // caption), so every shown window's name is read here.
  std::vector<std::pair<std::string, std::string>> shown;
  std::string ids;
  if (!RunTool({"xdotool", "search", "--onlyvisible", "--name", "."}, &ids)) return shown;
  std::istringstream lines(ids);
  for (std::string id; std::getline(lines, id);) {
    std::string name;
    if (id.empty() || !RunTool({"xdotool", "getwindowname", id}, &name)) continue;
    while (!name.empty() && (name.back() == '\n' || name.back() == '\r')) name.pop_back();
    shown.emplace_back(id, name);
  }
  return shown;
}

std::string DesktopSession::WaitForWindow(const std::string& title, milliseconds limit) {
  std::string found;
  WaitFor(
      [&] {
        for (const auto& [id, name] : ShownWindows()) {
          if (name != title) continue;
          found = id;
          return true;
        }
        return false;
      },
      limit, milliseconds(100));
  return found;
}

std::string DesktopSession::ActiveWindow() {
  std::string active;
  if (!RunTool({"xdotool", "getactivewindow"}, &active)) return "";
  return active.substr(0, active.find('\n'));
}

bool DesktopSession::Activate(const std::string& window_id) {
  if (!RunTool({"xdotool", "windowactivate", window_id})) return false;
  return WaitFor([&] { return ActiveWindow() == window_id; }, kDesktopStepLimit, milliseconds(100));
}

bool DesktopSession::WindowManagerCaughtUp() {
  if (!options_.window_manager) return true;
  std::string count;
  if (!Xdotool({"get_num_desktops"}, &count)) return false;
  const int wanted = std::atoi(count.c_str()) + 1;
  if (!Xdotool({"set_num_desktops", std::to_string(wanted)})) return false;
  return WaitFor(
      [&] {
        std::string now;
        return Xdotool({"get_num_desktops"}, &now) && std::atoi(now.c_str()) == wanted;
      },
      kDesktopStepLimit, milliseconds(50));
}

std::string DesktopSession::FocusedWindow() {
  std::string focused;
  if (!RunTool({"xdotool", "getwindowfocus", "-f"}, &focused)) return "";
  return focused.substr(0, focused.find('\n'));
}

bool DesktopSession::WaitForKeys(const std::string& window_id) {
  return WaitFor(
      [&] { return FocusedWindow() == window_id && (!options_.window_manager || ActiveWindow() == window_id); },
      kDesktopStepLimit, milliseconds(100));
}

bool DesktopSession::GiveKeys(const std::string& window_id) {
  if (options_.window_manager && !Activate(window_id)) return false;
  // Without a window manager no one else moves the focus: the test sets it.
  if (!options_.window_manager && !RunTool({"xdotool", "windowfocus", window_id})) return false;
  return WaitForKeys(window_id);
}

std::string DesktopSession::QvrThreadStacks() {
  if (!OnPath("gdb") || !qvr_.Running()) return "";
  std::string said;
  RunTool({"gdb", "-p", std::to_string(qvr_.pid()), "-batch", "-nx", "-ex", "thread apply all bt 24"}, &said);
  return SummariseBacktraces(said);
}

std::string DesktopSession::Describe() {
  // What the tools say here is not the test's last tool error.
  const std::string tool_error = tool_error_;
  std::string out;
  int status = 0;
  if (!qvr_started_) {
    out = "qvr was not started\n";
  } else if (qvr_.Running(&status)) {
    const std::string stacks = QvrThreadStacks();
    out = "qvr still runs" + (stacks.empty() ? std::string("\n") : "; its threads:\n" + stacks);
  } else if (WIFEXITED(status)) {
    out = "qvr ended with exit status " + std::to_string(WEXITSTATUS(status)) + "\n";
  } else if (WIFSIGNALED(status)) {
    out = "qvr was ended by signal " + std::to_string(WTERMSIG(status)) + " (" + strsignal(WTERMSIG(status)) + ")\n";
  }
  const std::string active = ActiveWindow();
  const std::string focused = FocusedWindow();
  out += "windows shown:";
  const auto shown = ShownWindows();
  for (const auto& [id, name] : shown) {
    out +=
        " " + id + " \"" + name + "\"" + (id == active ? " (active)" : "") + (id == focused ? " (has the keys)" : "");
  }
  if (shown.empty()) out += " none";
  out += "\nqvr's log:\n" + QvrLog();
  if (options_.window_manager) {
    const std::string said = TempDir::ReadFile(work_dir_ + "/openbox.log");
    if (!said.empty()) out += "openbox's log:\n" + said;
  }
  tool_error_ = tool_error;
  return out;
}

bool DesktopSession::WindowGeometry(const std::string& window_id, ScreenRect& out) {
  // xwd finds a window's place through the window manager's frames, which
  // xdotool's own geometry does not.
  RgbPicture picture;
  if (!ReadWindow(window_id, picture)) return false;
  out = ScreenRect{picture.left, picture.top, picture.width, picture.height};
  return true;
}

bool DesktopSession::MoveTo(int x, int y) {
  return RunTool({"xdotool", "mousemove", std::to_string(x), std::to_string(y)}, nullptr);
}

bool DesktopSession::Click(int button) { return RunTool({"xdotool", "click", std::to_string(button)}, nullptr); }

bool DesktopSession::ButtonDown(int button) {
  return RunTool({"xdotool", "mousedown", std::to_string(button)}, nullptr);
}

bool DesktopSession::ButtonUp(int button) { return RunTool({"xdotool", "mouseup", std::to_string(button)}, nullptr); }

bool DesktopSession::Key(const std::string& keys) { return RunTool({"xdotool", "key", keys}, nullptr); }

bool DesktopSession::Type(const std::string& text) { return RunTool({"xdotool", "type", "--", text}, nullptr); }

bool DesktopSession::Xdotool(const std::vector<std::string>& words, std::string* output) {
  std::vector<std::string> argv = {"xdotool"};
  argv.insert(argv.end(), words.begin(), words.end());
  return RunTool(argv, output);
}

bool DesktopSession::ReadXwdOf(const std::vector<std::string>& what, RgbPicture& out) {
  const std::string file = work_dir_ + "/screen.xwd";
  std::vector<std::string> argv = {"xwd", "-silent", "-out", file};
  argv.insert(argv.end(), what.begin(), what.end());
  if (!RunTool(argv, nullptr)) return false;
  std::string error;
  if (!ReadXwd(TempDir::ReadFile(file), out, &error)) {
    tool_error_ = error;
    return false;
  }
  return true;
}

bool DesktopSession::ReadScreen(RgbPicture& out) { return ReadXwdOf({"-root"}, out); }

bool DesktopSession::ReadWindow(const std::string& window_id, RgbPicture& out) {
  return ReadXwdOf({"-id", window_id}, out);
}

bool DesktopSession::ReadRect(const ScreenRect& rect, RgbPicture& out) {
  RgbPicture screen;
  if (!ReadScreen(screen)) return false;
  const int x0 = std::clamp(rect.x, 0, screen.width), y0 = std::clamp(rect.y, 0, screen.height);
  const int x1 = std::clamp(rect.x + rect.width, x0, screen.width);
  const int y1 = std::clamp(rect.y + rect.height, y0, screen.height);
  out = RgbPicture{};
  out.width = x1 - x0;
  out.height = y1 - y0;
  std::copy(std::begin(screen.channel_bits), std::end(screen.channel_bits), out.channel_bits);
  out.left = x0;
  out.top = y0;
  out.pixels.reserve(static_cast<size_t>(out.width) * static_cast<size_t>(out.height));
  for (int y = y0; y < y1; ++y)
    for (int x = x0; x < x1; ++x) out.pixels.push_back(screen.At(x, y));
  return true;
}

bool DesktopSession::RunTool(const std::vector<std::string>& argv, std::string* output) {
  if (!server_ || !server_->ok()) return false;
  const std::string out_path = work_dir_ + "/tool.out";
  ChildOptions options;
  options.argv = argv;
  options.output_path = out_path;
  options.unset_prefixes = {"DISPLAY=", "LC_ALL="};
  // Window titles are UTF-8: the tools read them only in a UTF-8 locale.
  options.set = {{"DISPLAY", display()}, {"LC_ALL", "C.UTF-8"}};
  ChildProcess tool;
  std::string error;
  if (!tool.Start(options, &error)) {
    tool_error_ = argv[0] + ": " + error;
    return false;
  }
  int status = 0;
  const auto deadline = Clock::now() + kToolLimit;
  while (tool.Running(&status)) {
    if (Clock::now() >= deadline) {
      tool.Stop(SIGKILL);
      tool_error_ = argv[0] + " took too long";
      return false;
    }
    std::this_thread::sleep_for(milliseconds(5));
  }
  const std::string said = TempDir::ReadFile(out_path);
  if (output) *output = said;
  const bool succeeded = WIFEXITED(status) && WEXITSTATUS(status) == 0;
  if (!succeeded) {
    std::string line;
    for (const std::string& word : argv) line += word + " ";
    tool_error_ = line + "failed: " + said;
    // The server answered when the session began (see the constructor). With
    // qvr on it, a server that turns tools away was most likely broken or
    // filled with connections by qvr: a failure of the test like any other.
    if (qvr_started_ && SaysNoDisplay(said))
      tool_error_ += "(the X server " + display() + " answered before qvr started and turns " + argv[0] +
                     " away now: did qvr break it or take all its connections?)";
  }
  return succeeded;
}

}  // namespace qvrtest
