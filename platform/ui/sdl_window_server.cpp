// The window server of the running program, on SDL2. It runs on the process
// main thread (SDL wants windows and events there): it owns every SDL window
// and renderer, carries out window commands queued by other threads, turns SDL
// events into window messages and shows presented frames.
#include <SDL2/SDL.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstdio>
#include <deque>
#include <future>
#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <string_view>
#include <thread>
#include <vector>

#include "platform/os/console_note.h"
#include "platform/os/termination_signals.h"
#include "platform/os/window_thread_call.h"
#include "platform/ui/desktop_events_for_testing.h"
#include "platform/ui/desktop_pointer.h"
#include "platform/ui/dialog.h"
#include "platform/ui/display_modes.h"
#include "platform/ui/fake_window_server.h"
#include "platform/ui/frame_dump.h"
#include "platform/ui/headless_options.h"
#include "platform/ui/icon.h"
#include "platform/ui/imgui_view.h"
#include "platform/ui/input_event.h"
#include "platform/ui/joystick.h"
#include "platform/ui/low_depth_picture.h"
#include "platform/ui/menu.h"
#include "platform/ui/menu_keys.h"
#include "platform/ui/message.h"
#include "platform/ui/message_box.h"
#include "platform/ui/message_box_dialog.h"
#include "platform/ui/run_window_server.h"
#include "platform/ui/sdl_cursor_state.h"
#include "platform/ui/sdl_menu_bar.h"
#include "platform/ui/sdl_window_depth.h"
#include "platform/ui/sdl_window_place.h"
#include "platform/ui/session_end.h"
#include "platform/ui/window.h"
#include "platform/ui/window_manager_state.h"
#include "platform/ui/window_placement.h"
#include "platform/ui/window_server.h"
#include "platform/ui/x_protocol_errors.h"

namespace pf {

namespace {

// The size of the virtual display of a headless run: large enough for any
// game, so no start-up check fails for want of a screen.
constexpr POINT kHeadlessScreen{1920, 1080};

bool CurrentVideoDriverIs(std::string_view name) {
  const char* driver = SDL_GetCurrentVideoDriver();
  return driver && name == driver;
}

class SdlWindowServer : public WindowServer {
 public:
  explicit SdlWindowServer(const HeadlessOptions& options) : options_(options) {}

  bool Init();
  // Joystick 0: the first joystick attached; true when the event was one.
  bool HandleJoystickEvent(const SDL_Event& e);
  int Run(const std::function<int()>& ui_entry);

  void WindowChanged(HWND hwnd, const NativeWindowState& state) override;
  void WindowDestroyed(HWND hwnd) override;
  POINT ScreenSize() override;
  int ScreenBitsPerPixel() override;
  bool Present(HWND hwnd, const FrameView& frame, const RECT& dirty) override;
  int ShowMessageBox(const MessageBoxRequest& request) override;
  void SetCursorVisible(bool visible) override;
  bool SetWindowCursor(HWND hwnd, const uint32_t* argb32x32, int hot_x, int hot_y) override;
  void ShowWindowCursor(HWND hwnd, bool show) override;
  void UseWindowCursor(HWND hwnd, bool use) override;
  bool InputMethodOpen() override { return input_method_open_; }
  void SetInputMethodOpen(bool open) override;
  void SetScreenSaverAllowed(bool allowed) override {
    Post([allowed] { allowed ? SDL_EnableScreenSaver() : SDL_DisableScreenSaver(); });
  }
  void WarpMouse(HWND hwnd, int client_x, int client_y) override;
  bool SetClipboardText(const std::string& utf8) override;
  std::string GetClipboardText() override;
  void GameFrameDone(HWND hwnd) override;
  bool PresentOverlay(HWND hwnd, const FrameView& frame) override;
  void EndOverlay(HWND hwnd) override;

  // The system asks the program to end: every question closes unanswered
  // (session_end.h), and the main window is told so, now or, when it does
  // not exist yet, as soon as it does.
  void EndSession();

  // The desktop window id of a window (0 for none).
  uint32_t DesktopId(HWND hwnd) {
    return Call<uint32_t>(
        [this, hwnd]() -> uint32_t {
          auto it = natives_.find(hwnd);
          return it == natives_.end() ? 0 : SDL_GetWindowID(it->second.window);
        },
        0u);
  }

 private:
  struct Native {
    SDL_Window* window = nullptr;
    SDL_Renderer* renderer = nullptr;
    SDL_Texture* texture = nullptr;
    int texture_width = 0;
    int texture_height = 0;
    Uint32 texture_format = SDL_PIXELFORMAT_UNKNOWN;
    SDL_Texture* overlay_texture = nullptr;  // a movie's picture
    int overlay_width = 0;
    int overlay_height = 0;
    Uint32 overlay_format = SDL_PIXELFORMAT_UNKNOWN;
    NativeWindowState state;
    // Dialogs and menus, made when the window first needs them.
    std::shared_ptr<ImGuiView> view;
    SdlMenuBar menu_bar;
    SdlWindowPlace place;
  };
  struct Picture {
    int width = 0;
    int height = 0;
    std::vector<uint8_t> pixels;
  };

  bool OnServerThread() const { return std::this_thread::get_id() == server_thread_; }
  // Queues a command for the server thread (runs it at once on that thread).
  void Post(std::function<void()> command);
  template <typename R>
  R Call(std::function<R()> command, R fallback);
  void Wake();
  void RunCommands();
  void HandleEvent(const SDL_Event& event);
  // Tells a window where the pointer is before a press there, unless it
  // was told so since it became active.
  void TellPointerBeforePress(const InputEvent& in);
  // A window that moved or changed its size under a resting pointer hears
  // where the pointer now is on it, as it would after a move: the place the
  // desktop reported as the pointer crossed its edge came from the window's
  // shape at that moment (over full screen the bar must come for a pointer
  // resting at the top edge).
  void TellPointerAfterReshape(HWND hwnd);
  // Notes where the frame of a window stands while it is at its size with
  // its frame (see Native::windowed_frame).
  void NoteWindowedPlace(HWND hwnd);
  // SDL's watch of each event as it reads it from the desktop: a window's
  // move is noted at that moment (see reading_desktop_).
  static int NoteMoveAsRead(void* server, SDL_Event* event);
  // A window the window manager made full screen or maximised on its own
  // is put back, and the engine told of the request; a window whose full
  // screen it took off goes back to the engine's window.
  void FollowWindowManagerState(const SDL_Event& e);
  HWND WindowOf(uint32_t sdl_id) const;
  void Apply(HWND hwnd, const NativeWindowState& state);
  void Render(HWND hwnd);
  // Draws and presents one frame of a window that is no dialog.
  MenuChoice DrawWindow(HWND hwnd, Native& n);
  // The desktop window of an owner (null for none).
  SDL_Window* OwnerDesktopWindow(HWND owner) const;
  // Where a dialog of `width` x `height` (outer size) stands when its
  // owner's desktop window fills a display in the engine's full screen: in
  // the middle of that display. `at` stays as it is for any other owner.
  void CentreOverFullScreenOwner(HWND owner, int width, int height, POINT& at) const;
  // Gives the keyboard to the owner of a window that goes while it has it.
  void HandFocusToOwner(const Native& n);
  ImGuiView* ViewOf(Native& n);
  void RenderDialogs();
  // Draws the windows whose menu is open or has frames due.
  void RenderMenus();
  void Release(Native& native);
  // A left click at a place of the main window's client area, the pointer
  // moved there first.
  void ClickAt(int x, int y);
  // What follows every presented frame: its dump, the redraw, the clicks
  // every N frames and the menu picks that fall on its number.
  void AfterPresent(HWND hwnd, uint64_t number, const std::vector<uint8_t>& dump, int dump_width, int dump_height,
                    HWND main_window);
  // Shows the cursor unless the game hid it or a movie shows.
  void ApplyCursor();
  // The window the pointer is over (0: none of ours). Server thread only.
  HWND PointerWindow() const;

  const HeadlessOptions options_;
  std::thread::id server_thread_;
  // SDL is reading the desktop's waiting reports for the server loop. It
  // reads them all at once, and what it knows of a window follows them as
  // it goes, while its queue keeps only a window's last move: a move the
  // player made just before the window manager's full screen is gone from
  // the queue, and what SDL knows by the time the move's report is handled
  // is already full screen. So moves are noted as SDL reads them; the
  // server's own calls read reports too, amid its changes, and those moves
  // are noted when handled.
  bool reading_desktop_ = false;
  std::atomic<bool> running_{false};
  uint32_t wake_event_ = 0;

  std::mutex commands_mutex_;
  std::deque<std::function<void()>> commands_;

  // Server thread only.
  std::map<HWND, Native> natives_;
  std::map<uint32_t, HWND> by_sdl_id_;
  InputTranslator translator_;
  std::map<HWND, POINT> pointer_told_;  // the last pointer place each active window was told
  SDL_Joystick* joystick_ = nullptr;    // the first joystick attached
  SdlCursorState cursors_;
  std::vector<uint16_t> low_depth_pixels_;  // a picture dithered for a 16-bit desktop

  std::mutex state_mutex_;  // guards what other threads read or present into
  std::set<HWND> known_;
  std::map<HWND, Picture> pictures_;
  std::map<HWND, Picture> overlays_;  // movie pictures over their windows
  bool cursor_wanted_ = true;
  // The first window without an owner that is no dialog: a question asked
  // before the game's window exists (the first start's) is not the window
  // that the end of the session, the clicks and the frames belong to.
  HWND main_window_ = 0;
  bool end_pending_ = false;  // an end asked for before the main window existed
  POINT screen_{0, 0};
  int bpp_ = 32;
  uint64_t presented_ = 0;
  std::atomic<uint64_t> game_frames_{0};

  // Automatic clicks wait until they are due and then keep a spacing: two
  // clicks in back-to-back game frames read as one held button, and the
  // second would be lost.
  static constexpr uint32_t kClickSpacingMs = 100;
  std::atomic<bool> click_due_{false};
  std::atomic<bool> input_method_open_{true};
  std::mutex placed_mutex_;
  std::deque<HeadlessOptions::PlacedClick> placed_due_;  // clicks at places, in turn
  uint32_t last_click_ms_ = 0;                           // server thread only
  bool clicked_ = false;
  void ClickWhenDue();
};

bool SdlWindowServer::Init() {
  // Termination signals are watched by RunWindowServer, not by SDL.
  SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
  // A window's close is that window's alone. SDL would add a quit to the
  // close of its only window, which reads as a close of the main window:
  // the first start's question closed just as the game's window is made
  // would close that window too, before it shows.
  SDL_SetHint(SDL_HINT_QUIT_ON_LAST_WINDOW_CLOSE, "0");
  if (options_.headless) SDL_SetHintWithPriority(SDL_HINT_VIDEODRIVER, "dummy", SDL_HINT_OVERRIDE);
  // Before SDL's video, whose own handler passes the X server's refusals on
  // to the one it finds: a refused request about a window already gone must
  // not end the game.
  ReportXProtocolErrorsAndGoOn();
  bool started = SDL_Init(SDL_INIT_VIDEO | SDL_INIT_EVENTS) == 0;
  // When the display cannot be opened SDL quietly takes its off-screen
  // driver, which shows nothing to anybody: that is no display as well, and
  // the player is told so rather than left with a game that runs unseen.
  const char* asked = SDL_GetHint(SDL_HINT_VIDEODRIVER);
  if (started && !options_.headless && CurrentVideoDriverIs("offscreen") &&
      !(asked && std::string_view(asked) == "offscreen")) {
    SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS);
    SDL_SetError("the display could not be opened");
    started = false;
  }
  if (!started) {
    pf::ConsoleNote("no display (%s); running without one", SDL_GetError());
    SDL_SetHintWithPriority(SDL_HINT_VIDEODRIVER, "dummy", SDL_HINT_OVERRIDE);
    if (SDL_Init(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) {
      pf::ConsoleNote("the window system could not start: %s", SDL_GetError());
      return false;
    }
  }
  // Without a joystick subsystem there is simply no joystick.
  if (SDL_InitSubSystem(SDL_INIT_JOYSTICK) != 0) {
    pf::ConsoleNote("no joystick support (%s)", SDL_GetError());
  }
  const bool dummy = CurrentVideoDriverIs("dummy");
  SDL_DisplayMode mode{};
  if (!dummy && SDL_GetDesktopDisplayMode(0, &mode) == 0) {
    screen_ = POINT{mode.w, mode.h};
    bpp_ = SDL_BYTESPERPIXEL(mode.format) == 4 ? 32 : static_cast<int>(SDL_BITSPERPIXEL(mode.format));
  } else {
    screen_ = kHeadlessScreen;
    bpp_ = 32;
  }
  if (!dummy) WatchWindowManagerState();
  SDL_AddEventWatch(&SdlWindowServer::NoteMoveAsRead, this);
  wake_event_ = SDL_RegisterEvents(1);
  server_thread_ = std::this_thread::get_id();
  running_ = true;
  return true;
}

void SdlWindowServer::SetInputMethodOpen(bool open) {
  input_method_open_ = open;
  Post([open] {
    // SDL's text input carries both the typed characters and the input
    // method's composition; stopping it would end typing in every window.
    // Starting it again ends a composition under way, and the composition's
    // events stay off while the input method is closed.
    SDL_StartTextInput();
    SDL_EventState(SDL_TEXTEDITING, open ? SDL_ENABLE : SDL_DISABLE);
  });
}

void SdlWindowServer::Wake() {
  SDL_Event event{};
  event.type = wake_event_;
  SDL_PushEvent(&event);
}

void SdlWindowServer::Post(std::function<void()> command) {
  if (OnServerThread()) {
    command();
    return;
  }
  if (!running_) return;
  {
    std::lock_guard<std::mutex> lock(commands_mutex_);
    commands_.push_back(std::move(command));
  }
  Wake();
}

template <typename R>
R SdlWindowServer::Call(std::function<R()> command, R fallback) {
  if (OnServerThread()) return command();
  auto promise = std::make_shared<std::promise<R>>();
  auto result = promise->get_future();
  {
    std::lock_guard<std::mutex> lock(commands_mutex_);
    if (!running_) return fallback;
    commands_.push_back([promise, command] { promise->set_value(command()); });
  }
  Wake();
  return result.get();
}

void SdlWindowServer::RunCommands() {
  for (;;) {
    std::function<void()> command;
    {
      std::lock_guard<std::mutex> lock(commands_mutex_);
      if (commands_.empty()) return;
      command = std::move(commands_.front());
      commands_.pop_front();
    }
    command();
  }
}

int SdlWindowServer::Run(const std::function<int()>& ui_entry) {
  SetWindowServer(this);
  SetWindowThreadPoster([this](std::function<void()> job) { Post(std::move(job)); });
  std::atomic<bool> ui_done{false};
  int exit_code = 0;
  std::thread ui([&] {
    exit_code = ui_entry();
    ui_done = true;
    Wake();
  });
  while (!ui_done) {
    SDL_Event event;
    reading_desktop_ = true;
    bool got = SDL_WaitEventTimeout(&event, 50);
    reading_desktop_ = false;
    while (got) {
      HandleEvent(event);
      reading_desktop_ = true;
      got = SDL_PollEvent(&event);
      reading_desktop_ = false;
    }
    RunCommands();
    ClickWhenDue();
    RenderDialogs();
    RenderMenus();
  }
  ui.join();
  // No job is posted from here on, and those posted before still run below:
  // a thread of the game that outlives the entry never waits on a server
  // that has stopped taking jobs.
  SetWindowThreadPoster(nullptr);
  {
    std::lock_guard<std::mutex> lock(commands_mutex_);
    running_ = false;
  }
  RunCommands();
  SetWindowServer(nullptr);
  cursors_.Clear();
  for (auto& [hwnd, native] : natives_) Release(native);
  natives_.clear();
  if (joystick_) SDL_JoystickClose(joystick_);
  joystick_ = nullptr;
  SetJoystickAttached(false);
  SDL_DelEventWatch(&SdlWindowServer::NoteMoveAsRead, this);
  SDL_Quit();
  return exit_code;
}

bool SdlWindowServer::HandleJoystickEvent(const SDL_Event& e) {
  switch (e.type) {
    case SDL_JOYDEVICEADDED:
      if (!joystick_) {
        joystick_ = SDL_JoystickOpen(e.jdevice.which);
        if (joystick_) SetJoystickAttached(true);
      }
      return true;
    case SDL_JOYDEVICEREMOVED:
      if (joystick_ && SDL_JoystickInstanceID(joystick_) == e.jdevice.which) {
        SDL_JoystickClose(joystick_);
        joystick_ = nullptr;
        SetJoystickAttached(false);
      }
      return true;
    case SDL_JOYAXISMOTION:
    case SDL_JOYHATMOTION:
    case SDL_JOYBUTTONDOWN:
    case SDL_JOYBUTTONUP: {
      if (!joystick_) return true;
      int32_t x = SDL_JoystickNumAxes(joystick_) > 0 ? SDL_JoystickGetAxis(joystick_, 0) : 0;
      int32_t y = SDL_JoystickNumAxes(joystick_) > 1 ? SDL_JoystickGetAxis(joystick_, 1) : 0;
      // Pads whose cross is a hat steer the same four directions.
      if (SDL_JoystickNumHats(joystick_) > 0) {
        const Uint8 hat = SDL_JoystickGetHat(joystick_, 0);
        if (hat & SDL_HAT_LEFT) x = -32768;
        if (hat & SDL_HAT_RIGHT) x = 32767;
        if (hat & SDL_HAT_UP) y = -32768;
        if (hat & SDL_HAT_DOWN) y = 32767;
      }
      uint32_t buttons = 0;
      const int count = std::min(SDL_JoystickNumButtons(joystick_), 32);
      for (int b = 0; b < count; ++b) {
        if (SDL_JoystickGetButton(joystick_, b)) buttons |= 1u << b;
      }
      ReportJoystickState(x, y, buttons);
      return true;
    }
    default: return false;
  }
}

HWND SdlWindowServer::WindowOf(uint32_t sdl_id) const {
  auto it = by_sdl_id_.find(sdl_id);
  if (it != by_sdl_id_.end()) return it->second;
  return 0;
}

void SdlWindowServer::HandleEvent(const SDL_Event& e) {
  if (HandleJoystickEvent(e)) return;
  if (e.type == SDL_SYSWMEVENT) {
    FollowWindowManagerState(e);
    return;
  }
  // The pointer's look follows the window it moves over: a window that
  // appeared under a resting pointer gets no crossing of its edge.
  if (e.type == SDL_MOUSEMOTION) cursors_.Apply(WindowOf(e.motion.windowID));
  // Dialogs take their input through their view; a window's menu bar takes
  // the pointer while a menu is open or the pointer is over the bar.
  uint32_t event_window = 0;
  switch (e.type) {
    case SDL_KEYDOWN:
    case SDL_KEYUP: event_window = e.key.windowID; break;
    case SDL_TEXTINPUT: event_window = e.text.windowID; break;
    case SDL_MOUSEMOTION: event_window = e.motion.windowID; break;
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP: event_window = e.button.windowID; break;
    case SDL_MOUSEWHEEL: event_window = e.wheel.windowID; break;
    default: break;
  }
  if (event_window != 0) {
    const HWND target = WindowOf(event_window);
    auto it = natives_.find(target);
    if (it != natives_.end() && it->second.renderer && !it->second.state.dialog &&
        it->second.menu_bar.BringForAccessKey(target, it->second.state, e))
      Render(target);
    if (it != natives_.end() && it->second.renderer &&
        (it->second.state.dialog || it->second.menu_bar.Owner(target, it->second.state) != 0)) {
      ImGuiView* view = ViewOf(it->second);
      bool taken = view && view->HandleEvent(e);
      // Outside an open menu the pointer is the bar's only over the bar's
      // strip. ImGui's own wish for the pointer comes a frame late: it would
      // swallow the move that leaves the bar, which the window must see (the
      // bar over full screen goes with it).
      const bool pointer = e.type == SDL_MOUSEMOTION || e.type == SDL_MOUSEBUTTONDOWN || e.type == SDL_MOUSEBUTTONUP;
      const int pointer_y = e.type == SDL_MOUSEMOTION ? e.motion.y : e.button.y;
      if (pointer && !it->second.state.dialog && !it->second.menu_bar.menu_open() && pointer_y >= kMenuBarHeight)
        taken = false;
      if (!it->second.state.dialog) it->second.menu_bar.NoteInput();
      if (it->second.state.dialog || taken || it->second.menu_bar.menu_open()) {
        Render(target);
        return;
      }
      Render(target);
    }
  }
  InputEvent in;
  switch (e.type) {
    case SDL_QUIT: {
      std::lock_guard<std::mutex> lock(state_mutex_);
      in.hwnd = main_window_;
      in.kind = InputEvent::Kind::kClose;
      break;
    }
    case SDL_WINDOWEVENT:
      in.hwnd = WindowOf(e.window.windowID);
      switch (e.window.event) {
        case SDL_WINDOWEVENT_FOCUS_GAINED: in.kind = InputEvent::Kind::kFocusGained; break;
        case SDL_WINDOWEVENT_FOCUS_LOST: in.kind = InputEvent::Kind::kFocusLost; break;
        case SDL_WINDOWEVENT_EXPOSED:
          in.kind = InputEvent::Kind::kExposed;
          Render(in.hwnd);
          break;
        case SDL_WINDOWEVENT_MINIMIZED: in.kind = InputEvent::Kind::kMinimised; break;
        case SDL_WINDOWEVENT_RESTORED: {
          // The desktop gave the window back itself (the window manager's
          // task list, say): the engine's next minimise is measured against
          // that, or it would do nothing. A minimise the desktop reports is
          // not taken in: a window switching full screen without a window
          // manager reports one, and restoring it then would undo the switch.
          auto native = natives_.find(in.hwnd);
          if (native != natives_.end()) native->second.state.minimised = false;
          in.kind = InputEvent::Kind::kRestored;
          break;
        }
        case SDL_WINDOWEVENT_CLOSE: in.kind = InputEvent::Kind::kClose; break;
        case SDL_WINDOWEVENT_ENTER:
        case SDL_WINDOWEVENT_LEAVE: cursors_.Apply(PointerWindow()); return;
        case SDL_WINDOWEVENT_MOVED:
        case SDL_WINDOWEVENT_SIZE_CHANGED:
          NoteWindowedPlace(in.hwnd);
          TellPointerAfterReshape(in.hwnd);
          return;
        default: return;
      }
      break;
    case SDL_KEYDOWN:
    case SDL_KEYUP:
      in.kind = e.type == SDL_KEYDOWN ? InputEvent::Kind::kKeyDown : InputEvent::Kind::kKeyUp;
      in.hwnd = WindowOf(e.key.windowID);
      in.scancode = e.key.keysym.scancode;
      in.repeat = e.key.repeat != 0;
      in.mods = ((e.key.keysym.mod & KMOD_SHIFT) ? InputEvent::kShift : 0u) |
                ((e.key.keysym.mod & KMOD_CTRL) ? InputEvent::kControl : 0u) |
                ((e.key.keysym.mod & KMOD_ALT) ? InputEvent::kAlt : 0u);
      break;
    case SDL_TEXTINPUT:
      in.kind = InputEvent::Kind::kText;
      in.hwnd = WindowOf(e.text.windowID);
      in.text = e.text.text;
      break;
    case SDL_MOUSEMOTION:
      in.kind = InputEvent::Kind::kMouseMove;
      in.hwnd = WindowOf(e.motion.windowID);
      in.x = e.motion.x;
      in.y = e.motion.y;
      break;
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP:
      in.kind = e.type == SDL_MOUSEBUTTONDOWN ? InputEvent::Kind::kButtonDown : InputEvent::Kind::kButtonUp;
      in.hwnd = WindowOf(e.button.windowID);
      in.button = e.button.button;  // SDL numbers its buttons as InputEvent does
      in.x = e.button.x;
      in.y = e.button.y;
      break;
    case SDL_MOUSEWHEEL:
      in.kind = InputEvent::Kind::kWheel;
      in.hwnd = WindowOf(e.wheel.windowID);
      in.wheel = e.wheel.y;
      in.flipped = e.wheel.direction == SDL_MOUSEWHEEL_FLIPPED;
      in.x = e.wheel.mouseX;
      in.y = e.wheel.mouseY;
      break;
    default: return;
  }
  if (in.hwnd == 0) return;
  TellPointerBeforePress(in);
  translator_.Deliver(in);
}

void SdlWindowServer::FollowWindowManagerState(const SDL_Event& e) {
  for (auto& [hwnd, n] : natives_) {
    if (n.state.dialog) continue;
    InputEvent request;
    switch (n.place.FollowWindowManager(n.window, n.state, e)) {
      case WindowManagerRequest::kNone: continue;
      case WindowManagerRequest::kLeaveFullScreen: request.kind = InputEvent::Kind::kLeaveFullScreen; break;
      case WindowManagerRequest::kEnlarge: request.kind = InputEvent::Kind::kEnlarge; break;
    }
    request.hwnd = hwnd;
    translator_.Deliver(request);
  }
}

void SdlWindowServer::NoteWindowedPlace(HWND hwnd) {
  auto it = natives_.find(hwnd);
  if (it != natives_.end()) it->second.place.NoteWindowedPlace(it->second.window, it->second.state);
}

int SdlWindowServer::NoteMoveAsRead(void* server, SDL_Event* event) {
  auto* self = static_cast<SdlWindowServer*>(server);
  // Other threads post events too (the server's wake-up); only the server's
  // own reading touches its windows.
  if (!self->OnServerThread() || !self->reading_desktop_) return 0;
  if (event->type == SDL_SYSWMEVENT) {
    for (auto& [hwnd, n] : self->natives_) n.place.FollowFrameAsRead(n.window, *event);
  } else if (event->type == SDL_WINDOWEVENT &&
             (event->window.event == SDL_WINDOWEVENT_MOVED || event->window.event == SDL_WINDOWEVENT_SIZE_CHANGED)) {
    auto it = self->natives_.find(self->WindowOf(event->window.windowID));
    if (it != self->natives_.end()) it->second.place.NoteWindowedPlaceAsRead(it->second.window, it->second.state);
  }
  return 0;
}

void SdlWindowServer::TellPointerAfterReshape(HWND hwnd) {
  auto it = natives_.find(hwnd);
  if (it == natives_.end() || SDL_GetMouseFocus() != it->second.window) return;
  SDL_Window* w = it->second.window;
  int x = 0, y = 0, width = 0, height = 0;
  SDL_GetWindowSize(w, &width, &height);
  if (!DesktopPointerIn(w, &x, &y) || x < 0 || y < 0 || x >= width || y >= height) return;
  // What the window was told last is in the renderer's logical size over
  // full screen, as the events come.
  int told_x = x, told_y = y;
  if (it->second.renderer) {
    float logical_x = 0, logical_y = 0;
    SDL_RenderWindowToLogical(it->second.renderer, x, y, &logical_x, &logical_y);
    told_x = static_cast<int>(logical_x);
    told_y = static_cast<int>(logical_y);
  }
  const auto told = pointer_told_.find(hwnd);
  if (told != pointer_told_.end() && told->second.x == told_x && told->second.y == told_y) return;
  // Through the event queue, as the desktop's own moves come: the renderer
  // takes it to its logical size, and a bar over the window sees it first.
  SDL_Event move{};
  move.type = SDL_MOUSEMOTION;
  move.motion.windowID = SDL_GetWindowID(w);
  move.motion.x = x;
  move.motion.y = y;
  SDL_PushEvent(&move);
}

void SdlWindowServer::TellPointerBeforePress(const InputEvent& in) {
  switch (in.kind) {
    case InputEvent::Kind::kMouseMove: pointer_told_[in.hwnd] = POINT{in.x, in.y}; return;
    // An inactive window does not follow the pointer: what it was told
    // before is forgotten.
    case InputEvent::Kind::kFocusGained:
    case InputEvent::Kind::kFocusLost: pointer_told_.erase(in.hwnd); return;
    case InputEvent::Kind::kButtonDown: break;
    default: return;
  }
  // A window that appears under a resting pointer hears of it before it is
  // active, and then of no motion until the pointer moves: a press must
  // not be the first it learns of the pointer's place, or the press lands
  // nowhere.
  const auto told = pointer_told_.find(in.hwnd);
  if (told != pointer_told_.end() && told->second.x == in.x && told->second.y == in.y) return;
  InputEvent move;
  move.kind = InputEvent::Kind::kMouseMove;
  move.hwnd = in.hwnd;
  move.x = in.x;
  move.y = in.y;
  move.mods = in.mods;
  pointer_told_[in.hwnd] = POINT{in.x, in.y};
  translator_.Deliver(move);
}

void SdlWindowServer::Release(Native& native) {
  native.view.reset();  // its textures belong to the renderer
  if (native.texture) SDL_DestroyTexture(native.texture);
  if (native.overlay_texture) SDL_DestroyTexture(native.overlay_texture);
  if (native.renderer) SDL_DestroyRenderer(native.renderer);
  if (native.window) SDL_DestroyWindow(native.window);
  native = Native{};
}

void SdlWindowServer::Apply(HWND hwnd, const NativeWindowState& s) {
  const int height = s.client_height + (s.menu_bar ? kMenuBarHeight : 0);
  auto it = natives_.find(hwnd);
  if (it == natives_.end()) {
    Native native;
    Uint32 flags = SDL_WINDOW_HIDDEN | (s.popup ? SDL_WINDOW_BORDERLESS : 0);
    native.window = SDL_CreateWindow(s.title_utf8.c_str(), s.window_rect.left, s.window_rect.top,
                                     std::max(1, s.client_width), std::max(1, height), flags);
    if (!native.window) {
      pf::ConsoleNote("a window could not be made: %s", SDL_GetError());
      return;
    }
    // Headless runs draw nothing: the pictures stay in memory.
    if (!options_.headless) native.renderer = SDL_CreateRenderer(native.window, -1, 0);
    by_sdl_id_[SDL_GetWindowID(native.window)] = hwnd;
    // A window with an owner (a dialog, a box) stays above it: clicking the
    // game window must not bury the settings sheet behind it.
    if (SDL_Window* above = OwnerDesktopWindow(s.owner)) SDL_SetWindowModalFor(native.window, above);
    it = natives_.emplace(hwnd, native).first;
    it->second.state.visible = false;
    it->second.state.minimised = false;
    it->second.state.title_utf8 = s.title_utf8;
    it->second.state.popup = s.popup;
    it->second.state.dialog = s.dialog;
    it->second.state.icon = 0;
  }
  Native& n = it->second;
  SDL_Window* w = n.window;
  if (n.state.title_utf8 != s.title_utf8) SDL_SetWindowTitle(w, s.title_utf8.c_str());
  if (n.state.icon != s.icon) {
    if (const std::shared_ptr<const IconImage> icon = FindIcon(s.icon)) {
      SDL_Surface* surface =
          SDL_CreateRGBSurfaceWithFormatFrom(const_cast<uint8_t*>(icon->bgra.data()), icon->width, icon->height, 32,
                                             icon->width * 4, SDL_PIXELFORMAT_ARGB8888);
      if (surface) {
        SDL_SetWindowIcon(w, surface);
        SDL_FreeSurface(surface);
      }
    }
  }
  POINT dialog_at{s.window_rect.left, s.window_rect.top};
  if (s.dialog) CentreOverFullScreenOwner(s.owner, s.client_width, height, dialog_at);
  n.place.Apply(w, n.renderer, n.state, s, dialog_at);
  if (s.visible && !n.state.visible) {
    // A window's first drawing is by far its slowest: it prepares the
    // dialog font and the drawing device's first use of each of its paths,
    // seconds on a busy machine. Done after showing, it left the window
    // black, without its menu bar, all that time; so it is done once before.
    // The desktop keeps nothing drawn into a hidden window: the picture is
    // drawn again once the window is shown.
    Render(hwnd);
    SDL_ShowWindow(w);
    // A desktop gives the window that appears the focus; the dummy driver
    // tells nobody, so a headless run does it here.
    if (options_.headless) {
      InputEvent focus;
      focus.hwnd = hwnd;
      focus.kind = InputEvent::Kind::kFocusGained;
      translator_.Deliver(focus);
    }
  }
  if (!s.visible && n.state.visible) {
    HandFocusToOwner(n);
    SDL_HideWindow(w);
  }
  if (s.minimised && !n.state.minimised) SDL_MinimizeWindow(w);
  if (!s.minimised && n.state.minimised) SDL_RestoreWindow(w);
  n.state = s;
  if (s.visible) Render(hwnd);
}

void SdlWindowServer::HandFocusToOwner(const Native& n) {
  // A dialog that goes while it has the keys gives them back to its owner,
  // as a dialog does on the original platform. Without a window manager
  // nobody else would: the keys went nowhere until the player clicked.
  if (!n.window || SDL_GetKeyboardFocus() != n.window) return;
  if (SDL_Window* owner = OwnerDesktopWindow(n.state.owner)) {
    SDL_RaiseWindow(owner);
    SDL_SetWindowInputFocus(owner);
  }
}

void SdlWindowServer::CentreOverFullScreenOwner(HWND owner, int width, int height, POINT& at) const {
  // The engine centred the dialog over its owner's rectangle, which over
  // full screen is the game's display mode, not the display that shows it
  // scaled: the box would stand off to one side (or where the window was).
  // Owner chains are a few links long.
  for (int depth = 0; owner != 0 && depth < 8; ++depth) {
    auto it = natives_.find(owner);
    if (it != natives_.end()) {
      SDL_Rect display{};
      const int index = SDL_GetWindowDisplayIndex(it->second.window);
      if (!it->second.place.full_screen() || index < 0 || SDL_GetDisplayBounds(index, &display) != 0) return;
      at = CentredIn(RECT{display.x, display.y, display.x + display.w, display.y + display.h}, width, height);
      return;
    }
    owner = GetWindowOwner(owner);
  }
}

SDL_Window* SdlWindowServer::OwnerDesktopWindow(HWND owner) const {
  // An owner may be a control or a page inside a window; the desktop window
  // is the one it is drawn in. Owner chains are a few links long.
  for (int depth = 0; owner != 0 && depth < 8; ++depth) {
    auto it = natives_.find(owner);
    if (it != natives_.end()) return it->second.window;
    owner = GetWindowOwner(owner);
  }
  return nullptr;
}

ImGuiView* SdlWindowServer::ViewOf(Native& n) {
  if (!n.view && n.renderer) {
    n.view = std::make_shared<ImGuiView>(n.renderer, n.window);
    // Over a window that is not a dialog the cursor is the window's own
    // (cursors_), shown or hidden by the game.
    if (!n.state.dialog) n.view->LeavePointerAlone();
  }
  return n.view.get();
}

void SdlWindowServer::RenderDialogs() {
  for (auto& [hwnd, native] : natives_) {
    if (native.state.dialog && native.state.visible && native.renderer) Render(hwnd);
  }
}

void SdlWindowServer::RenderMenus() {
  for (auto& [hwnd, native] : natives_) {
    if (native.menu_bar.KeysBarGone(native.view.get())) Render(hwnd);
    if (native.state.dialog || !native.renderer || !native.menu_bar.TakeFrame()) continue;
    Render(hwnd);
  }
}

void SdlWindowServer::Render(HWND hwnd) {
  auto it = natives_.find(hwnd);
  if (it == natives_.end() || !it->second.renderer) return;
  Native& n = it->second;
  if (n.state.dialog) {
    DialogSnapshot snapshot;
    ImGuiView* view = ViewOf(n);
    if (!view || !SnapshotDialog(hwnd, snapshot)) return;
    std::vector<DialogInput> inputs;
    view->DrawDialog(snapshot, inputs);
    SDL_RenderPresent(n.renderer);
    for (const DialogInput& input : inputs) PostDialogInput(hwnd, input);
    return;
  }
  // The frame that takes a choice from the menu still draws the menu open
  // (it closes from the next frame on). The command goes out once a frame
  // after it is presented: the player sees the menu close before the
  // command acts, and whatever the command brings (a dialog, full screen,
  // the game's answer) never comes over a menu that is still open.
  MenuChoice choice = DrawWindow(hwnd, n);
  while (choice.command != 0) {
    const MenuChoice next = DrawWindow(hwnd, n);
    ChooseMenuCommand(choice.bar, choice.command);
    choice = next;
  }
}

MenuChoice SdlWindowServer::DrawWindow(HWND hwnd, Native& n) {
  const int top = n.state.menu_bar ? kMenuBarHeight : 0;
  Packed16Layout low_layout;
  Uint32 low_format = SDL_PIXELFORMAT_UNKNOWN;
  const bool low_depth = LowDepthLayoutOf(n.window, low_layout, low_format);
  // The picture in the texture, made anew when its size or format changed.
  // On a 16-bit desktop the picture goes in the window's own format,
  // dithered: the renderer would cut each channel's low bits off.
  const auto upload = [&](const Picture& picture, SDL_Texture*& texture, int& width, int& height, Uint32& format) {
    const Uint32 wanted = low_depth ? low_format : Uint32{SDL_PIXELFORMAT_RGB888};
    if (!texture || width != picture.width || height != picture.height || format != wanted) {
      if (texture) SDL_DestroyTexture(texture);
      texture = SDL_CreateTexture(n.renderer, wanted, SDL_TEXTUREACCESS_STREAMING, picture.width, picture.height);
      width = picture.width;
      height = picture.height;
      format = wanted;
    }
    if (!texture) return;
    if (!low_depth) {
      SDL_UpdateTexture(texture, nullptr, picture.pixels.data(), picture.width * 4);
      return;
    }
    DitherToPacked16(picture.pixels.data(), picture.width, picture.height, picture.width * 4, low_layout,
                     low_depth_pixels_);
    SDL_UpdateTexture(texture, nullptr, low_depth_pixels_.data(), picture.width * 2);
  };
  bool overlay = false;
  {
    std::lock_guard<std::mutex> lock(state_mutex_);
    auto o = overlays_.find(hwnd);
    overlay = o != overlays_.end() && o->second.width > 0;
    if (overlay) upload(o->second, n.overlay_texture, n.overlay_width, n.overlay_height, n.overlay_format);
    auto p = pictures_.find(hwnd);
    if (p != pictures_.end() && p->second.width > 0)
      upload(p->second, n.texture, n.texture_width, n.texture_height, n.texture_format);
  }
  SDL_SetRenderDrawColor(n.renderer, 0, 0, 0, 255);
  SDL_RenderClear(n.renderer);
  if (top > 0) SdlMenuBar::DrawStrip(n.renderer, n.state.client_width, low_depth ? &low_layout : nullptr);
  if (overlay && n.overlay_texture) {
    // A movie fills the client area, stretched.
    SDL_Rect dst{0, top, n.state.client_width, n.state.client_height};
    SDL_RenderCopy(n.renderer, n.overlay_texture, nullptr, &dst);
  } else if (n.texture) {
    SDL_Rect dst{0, top, n.texture_width, n.texture_height};
    SDL_RenderCopy(n.renderer, n.texture, nullptr, &dst);
  }
  const HWND bar = n.menu_bar.Owner(hwnd, n.state);
  const MenuChoice choice =
      n.menu_bar.Draw(bar != 0 ? ViewOf(n) : nullptr, bar, n.state.client_width, n.state.client_height + top);
  SDL_RenderPresent(n.renderer);
  return choice;
}

void SdlWindowServer::WindowChanged(HWND hwnd, const NativeWindowState& state) {
  bool end_now = false;
  {
    std::lock_guard<std::mutex> lock(state_mutex_);
    known_.insert(hwnd);
    if (main_window_ == 0 && state.owner == 0 && !state.dialog) {
      main_window_ = hwnd;
      end_now = end_pending_;
      end_pending_ = false;
    }
  }
  if (end_now) PostMessage(hwnd, WM_ENDSESSION, 1, 0);
  Post([this, hwnd, state] { Apply(hwnd, state); });
}

void SdlWindowServer::EndSession() {
  // The questions go first: the main window's thread may wait in one, and
  // only its loop takes the news to the main window.
  BeginSessionEnd();
  HWND main_window = 0;
  {
    std::lock_guard<std::mutex> lock(state_mutex_);
    main_window = main_window_;
    if (main_window == 0) end_pending_ = true;
  }
  if (main_window != 0) PostMessage(main_window, WM_ENDSESSION, 1, 0);
}

void SdlWindowServer::GameFrameDone(HWND hwnd) {
  const uint64_t number = ++game_frames_;
  if (options_.quit_after_frames != 0 && number == options_.quit_after_frames) PostMessage(hwnd, WM_CLOSE, 0, 0);
  // Clicks at places follow the game's frames: a menu that waits for a
  // click presents no new picture, but its frames go on.
  for (const HeadlessOptions::PlacedClick& click : options_.placed_clicks) {
    if (click.frame != number) continue;
    {
      std::lock_guard<std::mutex> lock(placed_mutex_);
      placed_due_.push_back(click);
    }
    Wake();
  }
}

void SdlWindowServer::WindowDestroyed(HWND hwnd) {
  {
    std::lock_guard<std::mutex> lock(state_mutex_);
    known_.erase(hwnd);
    pictures_.erase(hwnd);
    overlays_.erase(hwnd);
    if (main_window_ == hwnd) main_window_ = 0;
  }
  Post([this, hwnd] {
    pointer_told_.erase(hwnd);
    cursors_.ForgetWindow(hwnd);
    auto it = natives_.find(hwnd);
    if (it == natives_.end()) return;
    by_sdl_id_.erase(SDL_GetWindowID(it->second.window));
    HandFocusToOwner(it->second);
    Release(it->second);
    natives_.erase(it);
  });
}

POINT SdlWindowServer::ScreenSize() {
  std::lock_guard<std::mutex> lock(state_mutex_);
  return screen_;
}

int SdlWindowServer::ScreenBitsPerPixel() {
  std::lock_guard<std::mutex> lock(state_mutex_);
  return bpp_;
}

bool SdlWindowServer::Present(HWND hwnd, const FrameView& frame, const RECT& dirty) {
  uint64_t number = 0;
  std::vector<uint8_t> dump;
  int dump_width = 0, dump_height = 0;
  HWND main_window = 0;
  {
    std::lock_guard<std::mutex> lock(state_mutex_);
    if (!known_.count(hwnd)) return false;
    // A headless run without frame dumps shows the picture to nobody: no
    // copy of it is kept.
    if (options_.headless && options_.frame_dir.empty()) {
      if (!DirtyRectUsable(frame, dirty)) return false;
    } else {
      Picture& picture = pictures_[hwnd];
      if (!CopyDirtyRect(frame, dirty, picture.width, picture.height, picture.pixels)) return false;
    }
    number = ++presented_;
    main_window = main_window_;
    if (!options_.frame_dir.empty() && number % options_.frame_every == 0) {
      const Picture& picture = pictures_[hwnd];
      dump = picture.pixels;
      dump_width = picture.width;
      dump_height = picture.height;
    }
  }
  AfterPresent(hwnd, number, dump, dump_width, dump_height, main_window);
  return true;
}

bool SdlWindowServer::PresentOverlay(HWND hwnd, const FrameView& frame) {
  uint64_t number = 0;
  std::vector<uint8_t> dump;
  int dump_width = 0, dump_height = 0;
  HWND main_window = 0;
  bool first = false;
  {
    std::lock_guard<std::mutex> lock(state_mutex_);
    if (!known_.count(hwnd)) return false;
    first = !overlays_.count(hwnd);
    Picture& overlay = overlays_[hwnd];
    const RECT whole{0, 0, frame.width, frame.height};
    if (!CopyDirtyRect(frame, whole, overlay.width, overlay.height, overlay.pixels)) {
      if (first) overlays_.erase(hwnd);
      return false;
    }
    number = ++presented_;
    main_window = main_window_;
    if (!options_.frame_dir.empty() && number % options_.frame_every == 0) {
      dump = overlay.pixels;
      dump_width = overlay.width;
      dump_height = overlay.height;
    }
  }
  if (first) ApplyCursor();
  AfterPresent(hwnd, number, dump, dump_width, dump_height, main_window);
  return true;
}

void SdlWindowServer::EndOverlay(HWND hwnd) {
  bool ended = false;
  {
    std::lock_guard<std::mutex> lock(state_mutex_);
    ended = overlays_.erase(hwnd) != 0;
  }
  if (!ended) return;
  ApplyCursor();
  if (!options_.headless) Post([this, hwnd] { Render(hwnd); });
}

void SdlWindowServer::ApplyCursor() {
  bool arrow = true, movie = false;
  {
    std::lock_guard<std::mutex> lock(state_mutex_);
    arrow = cursor_wanted_;
    movie = !overlays_.empty();
  }
  Post([this, arrow, movie] {
    cursors_.ShowArrow(arrow);
    cursors_.SetMovieShown(movie);
    cursors_.Apply(PointerWindow());
  });
}

HWND SdlWindowServer::PointerWindow() const {
  SDL_Window* window = SDL_GetMouseFocus();
  return window ? WindowOf(SDL_GetWindowID(window)) : 0;
}

bool SdlWindowServer::SetWindowCursor(HWND hwnd, const uint32_t* argb32x32, int hot_x, int hot_y) {
  if (!argb32x32) return false;
  std::vector<uint32_t> pixels(argb32x32, argb32x32 + 32 * 32);
  return Call<bool>(
      [this, hwnd, pixels, hot_x, hot_y] {
        if (!cursors_.SetPicture(hwnd, pixels, hot_x, hot_y)) return false;
        cursors_.Apply(PointerWindow());
        return true;
      },
      false);
}

void SdlWindowServer::ShowWindowCursor(HWND hwnd, bool show) {
  Post([this, hwnd, show] {
    cursors_.ShowPicture(hwnd, show);
    cursors_.Apply(PointerWindow());
  });
}

void SdlWindowServer::UseWindowCursor(HWND hwnd, bool use) {
  Post([this, hwnd, use] {
    cursors_.UsePicture(hwnd, use);
    cursors_.Apply(PointerWindow());
  });
}

void SdlWindowServer::AfterPresent(HWND hwnd, uint64_t number, const std::vector<uint8_t>& dump, int dump_width,
                                   int dump_height, HWND main_window) {
  if (!dump.empty() &&
      !by_path::WriteFrameBmp(FrameDumpPath(options_.frame_dir, number), dump, dump_width, dump_height)) {
    pf::ConsoleNote("frame %llu could not be written to %s", static_cast<unsigned long long>(number),
                    options_.frame_dir.c_str());
  }
  if (!options_.headless) Post([this, hwnd] { Render(hwnd); });
  if (options_.click_every != 0 && number % options_.click_every == 0) {
    click_due_ = true;
    Wake();
  }

  for (const auto& [frame, command] : options_.menu_picks) {
    if (frame == number && main_window != 0 && !ChooseMenuCommand(main_window, command)) {
      pf::ConsoleNote("menu command %u is not in the menu or is greyed", static_cast<unsigned>(command));
    }
  }
}

void SdlWindowServer::ClickWhenDue() {
  const uint32_t now = SDL_GetTicks();
  if (clicked_ && now - last_click_ms_ < kClickSpacingMs) return;
  HeadlessOptions::PlacedClick placed;
  bool at_place = false;
  {
    std::lock_guard<std::mutex> lock(placed_mutex_);
    if (!placed_due_.empty()) {
      placed = placed_due_.front();
      placed_due_.pop_front();
      at_place = true;
    }
  }
  if (!at_place && !click_due_) return;
  clicked_ = true;
  last_click_ms_ = now;
  if (at_place) {
    ClickAt(placed.x, placed.y);
    return;
  }
  click_due_ = false;
  HWND hwnd = 0;
  {
    std::lock_guard<std::mutex> lock(state_mutex_);
    hwnd = main_window_;
  }
  auto it = natives_.find(hwnd);
  if (it == natives_.end()) return;
  ClickAt(it->second.state.client_width / 2, it->second.state.client_height / 2);
}

void SdlWindowServer::ClickAt(int x, int y) {
  HWND hwnd = 0;
  {
    std::lock_guard<std::mutex> lock(state_mutex_);
    hwnd = main_window_;
  }
  auto it = natives_.find(hwnd);
  if (it == natives_.end()) return;
  const NativeWindowState& s = it->second.state;
  InputEvent click;
  click.hwnd = hwnd;
  click.button = InputEvent::kLeft;
  click.x = x;
  click.y = y + (s.menu_bar ? kMenuBarHeight : 0);
  // The pointer goes there first, as a player's hand would take it.
  click.kind = InputEvent::Kind::kMouseMove;
  translator_.Deliver(click);
  click.kind = InputEvent::Kind::kButtonDown;
  translator_.Deliver(click);
  click.kind = InputEvent::Kind::kButtonUp;
  translator_.Deliver(click);
}

int SdlWindowServer::ShowMessageBox(const MessageBoxRequest& request) {
  // A dialog like any other, drawn by this server in a window of its own:
  // the desktop's own boxes draw with the X server's fonts and colours,
  // which know nothing of the engine's texts.
  return RunMessageBoxDialog(request);
}

void SdlWindowServer::SetCursorVisible(bool visible) {
  {
    std::lock_guard<std::mutex> lock(state_mutex_);
    cursor_wanted_ = visible;
  }
  ApplyCursor();
}

void SdlWindowServer::WarpMouse(HWND hwnd, int client_x, int client_y) {
  Post([this, hwnd, client_x, client_y] {
    auto it = natives_.find(hwnd);
    if (it == natives_.end()) return;
    const int top = it->second.state.menu_bar ? kMenuBarHeight : 0;
    SDL_WarpMouseInWindow(it->second.window, client_x, client_y + top);
  });
}

bool SdlWindowServer::SetClipboardText(const std::string& utf8) {
  return Call<bool>([utf8] { return SDL_SetClipboardText(utf8.c_str()) == 0; }, false);
}

std::string SdlWindowServer::GetClipboardText() {
  return Call<std::string>(
      [] {
        char* text = SDL_GetClipboardText();
        std::string result = text ? text : "";
        SDL_free(text);
        return result;
      },
      std::string());
}

std::atomic<SdlWindowServer*> g_running{nullptr};

}  // namespace

bool PushDesktopEventForTesting(const InputEvent& in) {
  SdlWindowServer* server = g_running.load();
  if (!server) return false;
  const uint32_t id = server->DesktopId(in.hwnd);
  if (id == 0) return false;
  SDL_Event e{};
  const Uint16 mod = static_cast<Uint16>(((in.mods & InputEvent::kShift) ? KMOD_LSHIFT : 0) |
                                         ((in.mods & InputEvent::kControl) ? KMOD_LCTRL : 0) |
                                         ((in.mods & InputEvent::kAlt) ? KMOD_LALT : 0));
  switch (in.kind) {
    case InputEvent::Kind::kKeyDown:
    case InputEvent::Kind::kKeyUp:
      e.type = in.kind == InputEvent::Kind::kKeyDown ? SDL_KEYDOWN : SDL_KEYUP;
      e.key.windowID = id;
      e.key.state = in.kind == InputEvent::Kind::kKeyDown ? SDL_PRESSED : SDL_RELEASED;
      e.key.repeat = in.repeat ? 1 : 0;
      e.key.keysym.scancode = static_cast<SDL_Scancode>(in.scancode);
      e.key.keysym.mod = mod;
      break;
    case InputEvent::Kind::kText:
      e.type = SDL_TEXTINPUT;
      e.text.windowID = id;
      SDL_strlcpy(e.text.text, in.text.c_str(), sizeof(e.text.text));
      break;
    case InputEvent::Kind::kMouseMove:
      e.type = SDL_MOUSEMOTION;
      e.motion.windowID = id;
      e.motion.x = in.x;
      e.motion.y = in.y;
      break;
    case InputEvent::Kind::kButtonDown:
    case InputEvent::Kind::kButtonUp:
      e.type = in.kind == InputEvent::Kind::kButtonDown ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP;
      e.button.windowID = id;
      e.button.button = static_cast<Uint8>(in.button);
      e.button.state = in.kind == InputEvent::Kind::kButtonDown ? SDL_PRESSED : SDL_RELEASED;
      e.button.x = in.x;
      e.button.y = in.y;
      break;
    case InputEvent::Kind::kWheel:
      e.type = SDL_MOUSEWHEEL;
      e.wheel.windowID = id;
      e.wheel.y = in.wheel;
      e.wheel.direction = in.flipped ? SDL_MOUSEWHEEL_FLIPPED : SDL_MOUSEWHEEL_NORMAL;
      e.wheel.mouseX = in.x;
      e.wheel.mouseY = in.y;
      break;
    default: {
      e.type = SDL_WINDOWEVENT;
      e.window.windowID = id;
      switch (in.kind) {
        case InputEvent::Kind::kFocusGained: e.window.event = SDL_WINDOWEVENT_FOCUS_GAINED; break;
        case InputEvent::Kind::kFocusLost: e.window.event = SDL_WINDOWEVENT_FOCUS_LOST; break;
        case InputEvent::Kind::kExposed: e.window.event = SDL_WINDOWEVENT_EXPOSED; break;
        case InputEvent::Kind::kMinimised: e.window.event = SDL_WINDOWEVENT_MINIMIZED; break;
        case InputEvent::Kind::kRestored: e.window.event = SDL_WINDOWEVENT_RESTORED; break;
        default: e.window.event = SDL_WINDOWEVENT_CLOSE; break;
      }
      break;
    }
  }
  return SDL_PushEvent(&e) == 1;
}

int RunWindowServer(std::function<int()> ui_entry) {
  const HeadlessOptions& options = ProcessHeadlessOptions();
  if (!options.msgbox_answer.empty() || options.headless) {
    const std::string answer = options.msgbox_answer;
    SetMessageBoxAnswerer([answer](const MessageBoxRequest& request) { return AnswerForBox(answer, request.type); });
  }
  if (!options.dialog_answer.empty() || options.headless) {
    std::vector<DialogAnswer> answers;
    if (!ParseDialogAnswers(options.dialog_answer, answers)) {
      pf::ConsoleNote("QVR_DIALOG_ANSWER is not understood; dialogs are cancelled");
      answers.clear();
    }
    SetDialogAnswerer([answers](HWND dialog, int32_t template_id) {
      for (const DialogAnswer& answer : answers) {
        if (answer.dialog != template_id) continue;
        for (const DialogInput& input : answer.inputs) {
          if (!IsDialog(dialog)) return;
          ApplyDialogInput(dialog, input);
        }
      }
    });
  }
  // The headless answers belong to this run of the server: a later one, or
  // a box shown without it, must not get them.
  const bool answers_boxes = !options.msgbox_answer.empty() || options.headless;
  const bool answers_dialogs = !options.dialog_answer.empty() || options.headless;
  int code = 1;
  SdlWindowServer server(options);
  {
    // Termination signals are the window server's own business: SDL's
    // handlers would turn them into a close request, which asks the player.
    // They are watched from before the display opens, so one that comes
    // while it opens ends the session like any other instead of the process
    // the default way.
    TerminationSignalWatch signals([&server](int) { server.EndSession(); });
    // The end goes on after the server: a signal close behind the first
    // must not end the process the default way before it has.
    signals.KeepHandlersAfterward();
    if (server.Init()) {
      g_running = &server;
      code = server.Run(ui_entry);
      g_running = nullptr;
    }
  }
  ClearSessionEnd();
  if (answers_boxes) SetMessageBoxAnswerer(nullptr);
  if (answers_dialogs) SetDialogAnswerer(nullptr);
  return code;
}

}  // namespace pf
