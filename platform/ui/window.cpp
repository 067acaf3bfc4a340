/*
 * Keeps the process's window classes and windows in one table behind a mutex and builds the window
 * calls on it. A call changes the record under the lock; changes the display must show then go
 * through Publish, which copies the state and hands it to the window server after unlocking.
 * Window procedures also run with the lock released, because they call back into these functions
 * and the mutex is not recursive. Without a server the records and messages still work, but
 * nothing is presented. A class must be registered before its windows are created, and a window is
 * destroyed on the thread that created it.
 */
#include "platform/ui/window.h"

#include <algorithm>
#include <atomic>
#include <map>
#include <memory>
#include <mutex>
#include <vector>

#include "platform/os/text_codec.h"
#include "platform/ui/dialog_state.h"
#include "platform/ui/display_modes.h"
#include "platform/ui/message.h"
#include "platform/ui/thread_queue.h"
#include "platform/ui/window_server.h"

namespace pf {

namespace {

// A registered class. CreateWindow copies the procedure and icon out of it, so windows that exist
// keep working after the class is unregistered.
struct ClassRecord {
  WindowClass cls;
  uint16_t atom = 0;
};

// All that is kept about one window. Access goes through the table lock, and a reference to a
// record must not be held after unlocking, since the record may be erased.
struct WindowRecord {
  HWND hwnd = 0;
  std::string class_name;
  WNDPROC procedure = nullptr;
  uint32_t thread_id = 0;
  // For a WS_CHILD window this is the window it is drawn in; otherwise it is the owning window. 0
  // marks a top-level window.
  HWND owner = 0;
  // Kept without WS_VISIBLE, which lives in the visible flag; GetWindowLongPtr puts the bit back.
  uint32_t style = 0;
  uint32_t ex_style = 0;
  LPARAM user_data = 0;
  LPARAM msg_result = 0;   // DWLP_MSGRESULT
  LPARAM dialog_user = 0;  // DWLP_USER
  // Held in CP932 and converted to UTF-8 only when the state is built for the server.
  std::string title;
  RECT rect;
  bool has_menu = false;
  bool visible = false;
  bool minimised = false;
  // Set when DestroyWindow starts. The record stays findable while the procedure handles its last
  // messages, but it is no longer published or listed.
  bool destroying = false;
  uintptr_t icon = 0;
};

struct Table {
  std::mutex mutex;
  std::map<std::string, ClassRecord> classes;
  std::map<HWND, WindowRecord> windows;
  // Only ever counts up, so handles are not reused and a higher handle means a later window.
  HWND next_id = 0x10000;
  uint16_t next_atom = 0xC000;
  HWND foreground = 0;
};

// The table is built on first use, so calls made during static initialisation elsewhere find it
// ready.
Table& T() {
  static Table table;
  return table;
}

// Not owned here. Callers load it once into a local and test that, so a change between the test
// and the call cannot turn it null.
std::atomic<WindowServer*> g_server{nullptr};

// Builds a self-contained copy for the server. The caller must hold the table lock while w is
// read.
NativeWindowState StateOf(const WindowRecord& w) {
  NativeWindowState s;
  s.title_utf8 = SjisToUtf8Lossy(w.title);
  s.window_rect = w.rect;
  // A popup never shows a menu bar, even with has_menu set. GetClientRect and ClientToScreen make
  // the same test, and the three must agree or drawing and mouse positions drift apart.
  s.menu_bar = w.has_menu && !(w.style & WS_POPUP);
  s.client_width = w.rect.width();
  s.client_height = std::max(0, w.rect.height() - (s.menu_bar ? kMenuBarHeight : 0));
  s.visible = w.visible;
  s.minimised = w.minimised;
  s.popup = (w.style & WS_POPUP) != 0;
  s.owner = w.owner;
  s.icon = w.icon;
  s.dialog = w.class_name == kDialogClassName;
  return s;
}

// Tells the server of the window's new state (outside the table lock).
void Publish(HWND hwnd) {
  WindowServer* server = g_server.load();
  if (!server) return;
  NativeWindowState state;
  {
    std::lock_guard<std::mutex> lock(T().mutex);
    auto it = T().windows.find(hwnd);
    // A window being destroyed is not published, so the server does not hear of it again after
    // WindowDestroyed.
    if (it == T().windows.end() || it->second.destroying) return;
    // A child is drawn as part of the window it belongs to: a change of it
    // is a change of that window.
    // A control of a dialog page is a child of a child: the change is one of
    // the window the page is drawn in. Nesting goes a few levels at most.
    for (int depth = 0; it->second.style & WS_CHILD; ++depth) {
      // Each round climbs one level: a control on a page in a dialog takes two rounds to reach the
      // dialog. Four climbs are allowed; if the window reached is still a child, the change is
      // dropped, which also ends a loop of owners.
      const HWND owner = it->second.owner;
      auto o = T().windows.find(owner);
      if (depth == 4 || owner == 0 || o == T().windows.end() || o->second.destroying) return;
      hwnd = owner;
      it = o;
    }
    state = StateOf(it->second);
  }
  server->WindowChanged(hwnd, state);
}

// Runs f on the window record under the table lock; false for no window.
template <typename F>
bool WithWindow(HWND hwnd, F&& f) {
  // The lock is held while f runs, so f must not call any function here that locks the table, or
  // the thread deadlocks. Windows being destroyed are still found.
  std::lock_guard<std::mutex> lock(T().mutex);
  auto it = T().windows.find(hwnd);
  if (it == T().windows.end()) return false;
  f(it->second);
  return true;
}

}  // namespace

// Only stores the pointer: windows created earlier are not published to the new server until they
// next change.
void SetWindowServer(WindowServer* server) { g_server.store(server); }
WindowServer* CurrentWindowServer() { return g_server.load(); }

bool PresentFrame(HWND hwnd, const FrameView& frame, const RECT& dirty) {
  WindowServer* server = g_server.load();
  // IsWindow locks only for its own check, so the server is called with the table unlocked.
  if (!server || !IsWindow(hwnd)) return false;
  return server->Present(hwnd, frame, dirty);
}

bool PresentVideoOverlay(HWND hwnd, const FrameView& frame) {
  WindowServer* server = g_server.load();
  if (!server || !IsWindow(hwnd)) return false;
  return server->PresentOverlay(hwnd, frame);
}

void EndVideoOverlay(HWND hwnd) {
  if (WindowServer* server = g_server.load()) server->EndOverlay(hwnd);
}

void NoteGameFrame(HWND hwnd) {
  if (WindowServer* server = g_server.load()) server->GameFrameDone(hwnd);
}

// Returns 0 for a missing procedure, an empty name or a name already registered. Refusing a null
// procedure here is what gives each window a procedure to call.
uint16_t RegisterClass(const WindowClass& window_class) {
  if (!window_class.procedure || window_class.name.empty()) return 0;
  std::lock_guard<std::mutex> lock(T().mutex);
  if (T().classes.count(window_class.name)) return 0;
  uint16_t atom = T().next_atom++;
  T().classes[window_class.name] = ClassRecord{window_class, atom};
  return atom;
}

bool UnregisterClass(std::string_view name) {
  std::lock_guard<std::mutex> lock(T().mutex);
  return T().classes.erase(std::string(name)) > 0;
}

// Creates the record, tells the server, then sends WM_CREATE. Returns 0 only when the class is not
// registered.
HWND CreateWindow(const CreateWindowParams& params) {
  // The window belongs to the calling thread: this id decides which queue its repaint requests go
  // to and which thread may destroy it.
  const uint32_t thread_id = ui_detail::CurrentQueue().thread_id();
  HWND hwnd = 0;
  {
    std::lock_guard<std::mutex> lock(T().mutex);
    auto cls = T().classes.find(params.class_name);
    if (cls == T().classes.end()) return 0;
    hwnd = T().next_id++;
    WindowRecord& w = T().windows[hwnd];
    w.hwnd = hwnd;
    w.class_name = params.class_name;
    w.procedure = cls->second.cls.procedure;
    w.thread_id = thread_id;
    w.owner = params.owner;
    w.style = params.style & ~WS_VISIBLE;
    w.ex_style = params.ex_style;
    w.title = params.title;
    w.rect = params.window_rect;
    w.has_menu = params.has_menu;
    w.visible = (params.style & WS_VISIBLE) != 0;
    w.icon = cls->second.cls.icon;
  }
  // Published before WM_CREATE, so the server already knows the window when its procedure starts
  // making calls on it.
  Publish(hwnd);
  // lParam is create_param itself, not a pointer to a creation structure. The answer is not looked
  // at, so the procedure cannot refuse creation this way.
  SendMessage(hwnd, WM_CREATE, 0, params.create_param);
  return hwnd;
}

// Takes a window down in a fixed order: mark it, destroy what it owns, tell the server, send the
// last messages, then erase the record. Returns false for no window, one already being destroyed,
// or one of another thread.
bool DestroyWindow(HWND hwnd) {
  std::vector<HWND> owned;
  {
    std::lock_guard<std::mutex> lock(T().mutex);
    auto it = T().windows.find(hwnd);
    if (it == T().windows.end() || it->second.destroying) return false;
    if (it->second.thread_id != ui_detail::CurrentUiThreadId()) return false;
    // Set before any other code runs, so a second DestroyWindow from within WM_DESTROY returns
    // false instead of starting over.
    it->second.destroying = true;
    // The handles are copied out first, since destroying an owned window takes the lock and erases
    // from this same map.
    for (auto& [id, w] : T().windows) {
      if (w.owner == hwnd && !w.destroying) owned.push_back(id);
    }
  }
  // Owned windows go first, as on the original platform; one owned by another
  // thread is asked to close itself.
  for (HWND child : owned) {
    if (GetWindowThreadId(child) == ui_detail::CurrentUiThreadId()) {
      DestroyWindow(child);
    } else {
      PostMessage(child, WM_CLOSE, 0, 0);
    }
  }
  if (WindowServer* server = g_server.load()) server->WindowDestroyed(hwnd);
  WNDPROC procedure = nullptr;
  // Read only now, because the owned windows' procedures have just run and may have replaced this
  // one.
  WithWindow(hwnd, [&](WindowRecord& w) { procedure = w.procedure; });
  if (procedure) {
    // Both messages go out while the record still exists, so the procedure can read its user data
    // and free what hangs on it.
    procedure(hwnd, WM_DESTROY, 0, 0);
    procedure(hwnd, WM_NCDESTROY, 0, 0);
  }
  ui_detail::CurrentQueue().ForgetWindow(hwnd);
  std::lock_guard<std::mutex> lock(T().mutex);
  T().windows.erase(hwnd);
  if (T().foreground == hwnd) T().foreground = 0;
  return true;
}

// Stays true during destruction, until DestroyWindow erases the record.
bool IsWindow(HWND hwnd) {
  std::lock_guard<std::mutex> lock(T().mutex);
  auto it = T().windows.find(hwnd);
  return it != T().windows.end();
}

uint32_t GetWindowThreadId(HWND hwnd) {
  uint32_t id = 0;
  WithWindow(hwnd, [&](WindowRecord& w) { id = w.thread_id; });
  return id;
}

// Returns a copy in creation order, as the map is sorted by rising handles. Child windows are
// included, since they name their parent in owner too. A listed window may be gone by the time the
// caller uses it.
std::vector<HWND> OwnedWindows(HWND owner) {
  std::vector<HWND> out;
  std::lock_guard<std::mutex> lock(T().mutex);
  for (const auto& [hwnd, w] : T().windows)
    if (w.owner == owner && !w.destroying) out.push_back(hwnd);
  return out;
}

std::vector<HWND> TopLevelWindows() {
  std::vector<HWND> out;
  std::lock_guard<std::mutex> lock(T().mutex);
  for (const auto& [hwnd, w] : T().windows)
    if (w.owner == 0 && !w.destroying) out.push_back(hwnd);
  return out;
}

bool GetWindowClassName(HWND hwnd, std::string& out) {
  return WithWindow(hwnd, [&](WindowRecord& w) { out = w.class_name; });
}

HWND GetWindowOwner(HWND hwnd) {
  HWND owner = 0;
  WithWindow(hwnd, [&](WindowRecord& w) { owner = w.owner; });
  return owner;
}

LPARAM GetWindowLongPtr(HWND hwnd, int index) {
  LPARAM value = 0;
  WithWindow(hwnd, [&](WindowRecord& w) {
    switch (index) {
      case GWL_STYLE:
        // Visibility and minimising are kept as flags and joined in here: a shown popup with no
        // other style reads as 0x80000000 | 0x10000000 = 0x90000000.
        value = static_cast<LPARAM>(w.style | (w.visible ? WS_VISIBLE : 0) | (w.minimised ? WS_MINIMIZE : 0));
        break;
      case GWL_EXSTYLE: value = static_cast<LPARAM>(w.ex_style); break;
      case GWLP_USERDATA: value = w.user_data; break;
      case GWLP_WNDPROC: value = reinterpret_cast<LPARAM>(w.procedure); break;
      case DWLP_MSGRESULT: value = w.msg_result; break;
      case DWLP_USER: value = w.dialog_user; break;
      default: break;
    }
  });
  return value;
}

// Stores one window word and returns the old one. 0 can be an old value, an unknown index or no
// window, so it does not prove failure.
LPARAM SetWindowLongPtr(HWND hwnd, int index, LPARAM value) {
  LPARAM previous = 0;
  bool republish = false;
  WithWindow(hwnd, [&](WindowRecord& w) {
    switch (index) {
      case GWL_STYLE:
        previous = static_cast<LPARAM>(w.style);
        // The two state bits are stripped, so writing a style cannot show or minimise a window;
        // that state changes through its own calls.
        w.style = static_cast<uint32_t>(value) & ~(WS_VISIBLE | WS_MINIMIZE);
        republish = true;
        break;
      case GWL_EXSTYLE:
        previous = static_cast<LPARAM>(w.ex_style);
        w.ex_style = static_cast<uint32_t>(value);
        break;
      case GWLP_USERDATA:
        previous = w.user_data;
        w.user_data = value;
        break;
      case GWLP_WNDPROC:
        previous = reinterpret_cast<LPARAM>(w.procedure);
        // A zero value is ignored, so the window keeps a procedure that can be called. The old one
        // is returned for a replacement to pass messages on with CallWindowProc.
        if (value) w.procedure = reinterpret_cast<WNDPROC>(value);
        break;
      case DWLP_MSGRESULT:
        previous = w.msg_result;
        w.msg_result = value;
        break;
      case DWLP_USER:
        previous = w.dialog_user;
        w.dialog_user = value;
        break;
      default: break;
    }
  });
  // Of the words set here only the style is part of the state the server sees. Publish locks the
  // table itself, so it must come after WithWindow returns.
  if (republish) Publish(hwnd);
  return previous;
}

LRESULT CallWindowProc(WNDPROC procedure, HWND hwnd, WindowMessage message, WPARAM wParam, LPARAM lParam) {
  return procedure ? procedure(hwnd, message, wParam, lParam) : 0;
}

LRESULT DefWindowProc(HWND hwnd, WindowMessage message, WPARAM wParam, LPARAM lParam) {
  (void)lParam;
  switch (message) {
    // Closing destroys by default; a window that wants to ask the player first must handle
    // WM_CLOSE itself.
    case WM_CLOSE: DestroyWindow(hwnd); return 0;
    case WM_PAINT: ValidateRect(hwnd); return 0;
    case WM_ACTIVATE:
      // The desktop tells no one before its screen saver starts, so every
      // activation asks the window whether it refuses the screen saver.
      if (LOWORD(wParam) != WA_INACTIVE) {
        // Goes through the window's own procedure. One that passes it back here answers 0, which
        // allows the screen saver; a nonzero answer refuses it.
        const bool refused = SendMessage(hwnd, WM_SYSCOMMAND, SC_SCREENSAVE, 0) != 0;
        if (WindowServer* server = g_server.load()) server->SetScreenSaverAllowed(!refused);
      }
      return 0;
    case WM_SYSCOMMAND:
      // The low four bits of the command are not part of its number: 0xF063 masks to 0xF060, which
      // is SC_CLOSE.
      switch (wParam & 0xFFF0) {
        case SC_MINIMIZE:
          if (!IsIconic(hwnd)) ShowWindow(hwnd, SW_MINIMIZE);
          return 0;
        case SC_RESTORE:
          if (IsIconic(hwnd)) ShowWindow(hwnd, SW_RESTORE);
          return 0;
        // Sent as WM_CLOSE and not destroyed directly, so the window's own close handling gets its
        // say.
        case SC_CLOSE: SendMessage(hwnd, WM_CLOSE, 0, 0); return 0;
        default: return 0;
      }
    default: return 0;
  }
}

bool SetWindowText(HWND hwnd, std::string_view title_cp932) {
  if (!WithWindow(hwnd, [&](WindowRecord& w) { w.title = std::string(title_cp932); })) return false;
  Publish(hwnd);
  return true;
}

std::string GetWindowText(HWND hwnd) {
  std::string title;
  WithWindow(hwnd, [&](WindowRecord& w) { title = w.title; });
  return title;
}

bool SetWindowIcon(HWND hwnd, uintptr_t icon) {
  if (!WithWindow(hwnd, [&](WindowRecord& w) { w.icon = icon; })) return false;
  Publish(hwnd);
  return true;
}

uintptr_t GetWindowIcon(HWND hwnd) {
  uintptr_t icon = 0;
  WithWindow(hwnd, [&](WindowRecord& w) { icon = w.icon; });
  return icon;
}

bool SetWindowMenuBar(HWND hwnd, bool present) {
  if (!WithWindow(hwnd, [&](WindowRecord& w) { w.has_menu = present; })) return false;
  Publish(hwnd);
  return true;
}

bool HasWindowMenuBar(HWND hwnd) {
  bool present = false;
  WithWindow(hwnd, [&](WindowRecord& w) { present = w.has_menu; });
  return present;
}

// Returns whether the window was visible before, not whether the call worked; a missing window
// also gives false.
bool ShowWindow(HWND hwnd, int command) {
  bool was_visible = false;
  bool size_changed = false;
  bool now_minimised = false;
  if (!WithWindow(hwnd, [&](WindowRecord& w) {
        was_visible = w.visible;
        const bool before = w.minimised;
        switch (command) {
          case SW_HIDE: w.visible = false; break;
          case SW_MINIMIZE:
          case SW_SHOWMINIMIZED:
            w.visible = true;
            w.minimised = true;
            break;
          case SW_RESTORE:
          case SW_SHOWNORMAL:
            w.visible = true;
            w.minimised = false;
            break;
          // SW_SHOW lands here: it makes the window visible but leaves a minimised one minimised.
          default: w.visible = true; break;
        }
        size_changed = before != w.minimised;
        now_minimised = w.minimised;
      })) {
    return false;
  }
  Publish(hwnd);
  // A control's state, which dialogs draw and take input by, follows; a
  // modeless dialog shown for the first time may have headless answers.
  ui_detail::NoteWindowShown(hwnd, command != SW_HIDE);
  // A window that appears has its whole client area to paint.
  if (!was_visible && command != SW_HIDE && !now_minimised) InvalidateRect(hwnd);
  if (size_changed) {
    RECT client;
    GetClientRect(hwnd, client);
    // Posted, so the procedure sees it only when the queue is read. A 640 by 480 client area
    // travels as 0x01E00280, height in the high word; a minimised window reports 0.
    PostMessage(hwnd, WM_SIZE, now_minimised ? SIZE_MINIMIZED : SIZE_RESTORED,
                now_minimised ? 0 : MAKELPARAM(client.right, client.bottom));
  }
  return was_visible;
}

bool IsWindowVisible(HWND hwnd) {
  bool visible = false;
  WithWindow(hwnd, [&](WindowRecord& w) { visible = w.visible; });
  return visible;
}

bool IsIconic(HWND hwnd) {
  bool minimised = false;
  WithWindow(hwnd, [&](WindowRecord& w) { minimised = w.minimised; });
  return minimised;
}

bool SetForegroundWindow(HWND hwnd) {
  // IsWindow takes the lock itself, so it has to run before the lock below.
  if (!IsWindow(hwnd)) return false;
  std::lock_guard<std::mutex> lock(T().mutex);
  T().foreground = hwnd;
  return true;
}

HWND GetForegroundWindow() {
  std::lock_guard<std::mutex> lock(T().mutex);
  return T().foreground;
}

// Moves first, then sizes from the new corner. A window at 10,10 to 110,60 moved to 0,0 becomes
// 0,0 to 100,50, and a size of 200 by 100 then makes it 0,0 to 200,100. Negative sizes count as 0.
// No WM_SIZE is sent.
bool SetWindowPos(HWND hwnd, int x, int y, int width, int height, uint32_t flags) {
  if (!WithWindow(hwnd, [&](WindowRecord& w) {
        if (!(flags & SWP_NOMOVE)) {
          const int32_t wdt = w.rect.width(), hgt = w.rect.height();
          w.rect.left = x;
          w.rect.top = y;
          w.rect.right = x + wdt;
          w.rect.bottom = y + hgt;
        }
        if (!(flags & SWP_NOSIZE)) {
          w.rect.right = w.rect.left + std::max(0, width);
          w.rect.bottom = w.rect.top + std::max(0, height);
        }
      })) {
    return false;
  }
  Publish(hwnd);
  return true;
}

bool GetWindowRect(HWND hwnd, RECT& out) {
  return WithWindow(hwnd, [&](WindowRecord& w) { out = w.rect; });
}

// The client area starts at 0,0, so right and bottom are its width and height. Only the menu bar
// is taken off; window_rect holds no border or caption.
bool GetClientRect(HWND hwnd, RECT& out) {
  return WithWindow(hwnd, [&](WindowRecord& w) {
    const bool menu = w.has_menu && !(w.style & WS_POPUP);
    out = RECT{0, 0, w.rect.width(), std::max(0, w.rect.height() - (menu ? kMenuBarHeight : 0))};
  });
}

bool ClientToScreen(HWND hwnd, POINT& point) {
  return WithWindow(hwnd, [&](WindowRecord& w) {
    const bool menu = w.has_menu && !(w.style & WS_POPUP);
    point.x += w.rect.left;
    point.y += w.rect.top + (menu ? kMenuBarHeight : 0);
  });
}

// The reverse of GetClientRect: raising the top by the menu bar's height makes room for it, so the
// client area keeps the size asked for.
bool AdjustWindowRectEx(RECT& rect, uint32_t style, bool has_menu, uint32_t /*ex_style*/) {
  if (has_menu && !(style & WS_POPUP)) rect.top -= kMenuBarHeight;
  return true;
}

int GetSystemMetrics(int index) {
  WindowServer* server = g_server.load();
  // Without a server there is no display; a common desktop size stands in.
  POINT size = server ? server->ScreenSize() : POINT{1920, 1080};
  VirtualDisplaySize(size);
  switch (index) {
    case SM_CXSCREEN: return size.x;
    case SM_CYSCREEN: return size.y;
    default: return 0;
  }
}

// The repaint request is kept in the queue of the window's thread, found by its id, so other
// threads may call this too. False means that no such queue was found.
bool InvalidateRect(HWND hwnd) {
  const uint32_t thread_id = GetWindowThreadId(hwnd);
  auto queue = ui_detail::FindQueue(thread_id);
  if (!queue) return false;
  queue->InvalidateWindow(hwnd);
  return true;
}

bool ValidateRect(HWND hwnd) {
  auto queue = ui_detail::FindQueue(GetWindowThreadId(hwnd));
  if (!queue) return false;
  queue->ValidateWindow(hwnd);
  return true;
}

// Only records the state: unlike ShowWindow it neither publishes nor posts WM_SIZE. The result
// tells the caller whether anything changed.
bool NoteWindowMinimised(HWND hwnd, bool minimised) {
  bool changed = false;
  WithWindow(hwnd, [&](WindowRecord& w) {
    changed = w.minimised != minimised;
    w.minimised = minimised;
  });
  return changed;
}

bool NoteWindowForeground(HWND hwnd, bool foreground) {
  std::lock_guard<std::mutex> lock(T().mutex);
  if (!T().windows.count(hwnd)) return false;
  const bool was = T().foreground == hwnd;
  if (foreground) {
    T().foreground = hwnd;
  } else if (was) {
    // Cleared only if this window still holds the foreground. If B has already taken it from A, a
    // late loss reported for A leaves B in place and returns false.
    T().foreground = 0;
  }
  return was != foreground;
}

namespace ui_detail {

// A thread that ends takes its windows with it. Their procedures are not
// called any more (the objects behind them may be gone with the thread); the
// server is told they are gone.
void ForgetThreadWindows(uint32_t thread_id) {
  std::vector<HWND> gone;
  {
    std::lock_guard<std::mutex> lock(T().mutex);
    for (auto it = T().windows.begin(); it != T().windows.end();) {
      if (it->second.thread_id == thread_id) {
        // Handles are gathered under the lock and reported after it is released, so the server is
        // not called while the table is locked.
        gone.push_back(it->first);
        if (T().foreground == it->first) T().foreground = 0;
        it = T().windows.erase(it);
      } else {
        ++it;
      }
    }
  }
  if (WindowServer* server = g_server.load()) {
    for (HWND hwnd : gone) server->WindowDestroyed(hwnd);
  }
}

// The procedure of a window, for dispatch; null for no window.
WNDPROC WindowProcedure(HWND hwnd) {
  // Returns the pointer instead of calling it, so that the caller runs the procedure without the
  // table lock.
  WNDPROC procedure = nullptr;
  WithWindow(hwnd, [&](WindowRecord& w) { procedure = w.procedure; });
  return procedure;
}

}  // namespace ui_detail

}  // namespace pf
