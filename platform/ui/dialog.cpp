/*
 * Keeps dialogs as entries in one mutex-guarded table, next to the state of their controls, and
 * drives them through their window procedure. MakeDialog creates the window and controls, fills
 * the entry, then installs the dialog procedure and sends WM_INITDIALOG. A modeless dialog is
 * handed back to its caller, while a modal one runs a message loop until EndDialog marks the entry
 * as ended. Player input is applied directly or queued and woken by a registered message; both
 * ways end in ApplyDialogInput, which changes control state and notifies the procedure. The table
 * is locked for short reads and writes and released before messages are sent, so a procedure may
 * call back into these functions.
 */
#include "platform/ui/dialog.h"

#include <charconv>
#include <cstdio>
#include <mutex>
#include <utility>

#include "platform/os/console_note.h"
#include "platform/os/text_codec.h"
#include "platform/ui/controls.h"
#include "platform/ui/dialog_state.h"
#include "platform/ui/message.h"
#include "platform/ui/session_end.h"
#include "platform/ui/thread_queue.h"
#include "platform/ui/window.h"

namespace pf {

namespace ui_detail {

// The table is built on the first call, which C++ guards against several threads at once. Callers
// lock its mutex themselves before they touch the contents.
DialogTable& Dialogs() {
  static DialogTable table;
  return table;
}

// The number is asked for once and kept, so that PostDialogInput and DialogWindowProc compare the
// same value.
WindowMessage DialogInputMessage() {
  static const WindowMessage message = RegisterWindowMessage("qvr-dialog-input");
  return message;
}

WindowMessage DialogAnswerMessage() {
  // Posted by NoteWindowShown for a modeless dialog's first show, and turned into AnswerModeless
  // by the window procedure.
  static const WindowMessage message = RegisterWindowMessage("qvr-dialog-answer");
  return message;
}

// The id travels both in the header and in wParam. The header is passed by address and the send is
// synchronous, so a local of the caller is enough, and the caller can read back what the procedure
// wrote into it.
LRESULT SendNotify(HWND dialog, HWND control, int32_t id, NMHDR& header) {
  header.hwndFrom = control;
  header.idFrom = static_cast<uintptr_t>(id);
  return SendMessage(dialog, WM_NOTIFY, static_cast<WPARAM>(id), reinterpret_cast<LPARAM>(&header));
}

}  // namespace ui_detail

namespace {

using ui_detail::ControlState;
using ui_detail::Dialogs;
using ui_detail::DialogState;
using ui_detail::DialogTable;
using ui_detail::WithControlState;

// Runs f on the dialog's state under the lock; false for no dialog.
template <typename F>
bool WithDialog(HWND dialog, F&& f) {
  // f runs with the table's mutex held, and that mutex is not recursive: f may copy or set fields,
  // but must not call anything that locks the table again, such as FindControl or IsDialog.
  return ui_detail::WithTableEntry(&DialogTable::dialogs, dialog, std::forward<F>(f));
}

// The control of the dialog with the id (0 for none).
HWND FindControl(HWND dialog, int32_t id) {
  // Controls are searched in the order they were made, so the first one wins when several share an
  // id, as labels with -1 can. A listed handle without an entry in the control table is passed
  // over.
  DialogTable& t = Dialogs();
  std::lock_guard<std::mutex> lock(t.mutex);
  auto d = t.dialogs.find(dialog);
  if (d == t.dialogs.end()) return 0;
  for (HWND c : d->second.controls) {
    auto it = t.controls.find(c);
    if (it != t.controls.end() && it->second.id == id) return c;
  }
  return 0;
}

// The procedure has run by the time this returns, and may have ended or destroyed the dialog;
// callers must not rely on earlier state afterwards. The id sits in the low word, so a click (code
// 0) on id 2 arrives as wParam 2.
void Notify(HWND dialog, int32_t id, UINT code, HWND control) {
  SendMessage(dialog, WM_COMMAND, MAKEWPARAM(id, static_cast<int>(code)), static_cast<LPARAM>(control));
}

void DrainInputs(HWND dialog) {
  // Bounded by what is queued now: inputs posted while these run wait for the
  // next wake-up message.
  std::deque<DialogInput> inputs;
  // The queue is swapped out under the lock and applied without it, since ApplyDialogInput locks
  // the table itself. One wake-up may take several inputs; the wake-ups left over then find an
  // empty queue.
  WithDialog(dialog, [&](DialogState& d) { inputs.swap(d.inputs); });
  for (const DialogInput& input : inputs) {
    // An earlier input may have led the procedure to destroy the dialog; the remaining inputs are
    // dropped then.
    if (!IsWindow(dialog)) break;
    ApplyDialogInput(dialog, input);
  }
}

DialogAnswerer CurrentAnswerer();

// A modeless dialog, on its own thread, the first time it shows: the
// answers a headless run gives it, and it stays open (its owner closes it).
void AnswerModeless(HWND dialog) {
  const DialogAnswerer answerer = CurrentAnswerer();
  if (!answerer) return;
  int32_t template_id = 0;
  bool due = false;
  WithDialog(dialog, [&](DialogState& d) {
    template_id = d.template_id;
    // Read and cleared in one step under the lock, so the message does nothing when
    // AnswerModelessDialog has already given this show its answer.
    due = std::exchange(d.first_answer_due, false);
  });
  if (due) answerer(dialog, template_id);
}

// The two registered messages are taken here and do not reach the dialog procedure. Other messages
// go to the procedure first, except WM_NCDESTROY, and the defaults below run only when it returns
// 0. While the window is being created there is no entry yet, so the procedure is null and the
// defaults apply.
LRESULT DialogWindowProc(HWND hwnd, WindowMessage message, WPARAM wParam, LPARAM lParam) {
  if (message == ui_detail::DialogInputMessage()) {
    DrainInputs(hwnd);
    return 0;
  }
  if (message == ui_detail::DialogAnswerMessage()) {
    AnswerModeless(hwnd);
    return 0;
  }
  DLGPROC procedure = nullptr;
  // Copied out so that the procedure is called without the lock.
  WithDialog(hwnd, [&](DialogState& d) { procedure = d.procedure; });
  // The entry lives until this message. A page is also taken off its parent's list, so that input
  // and snapshots stop looking at it, and the disabled mark goes too, since it would otherwise
  // outlive the window.
  if (message == WM_NCDESTROY) {
    std::lock_guard<std::mutex> lock(Dialogs().mutex);
    auto it = Dialogs().dialogs.find(hwnd);
    if (it != Dialogs().dialogs.end() && it->second.embedded_in != 0) {
      auto parent = Dialogs().dialogs.find(it->second.embedded_in);
      if (parent != Dialogs().dialogs.end()) std::erase(parent->second.pages, hwnd);
    }
    Dialogs().dialogs.erase(hwnd);
    Dialogs().disabled.erase(hwnd);
    return 0;
  }
  // Owner-drawn controls are painted after their dialog, as children are.
  if (message == WM_PAINT) ui_detail::InvalidateOwnerDrawn(hwnd);
  if (procedure) {
    // A notification's answer is what the procedure leaves in DWLP_MSGRESULT.
    if (message == WM_NOTIFY) SetWindowLongPtr(hwnd, DWLP_MSGRESULT, 0);
    const INT_PTR handled = procedure(hwnd, message, wParam, lParam);
    if (handled) return message == WM_NOTIFY ? GetWindowLongPtr(hwnd, DWLP_MSGRESULT) : handled;
    // An unhandled notification ends here with 0 and does not go on to DefWindowProc.
    if (message == WM_NOTIFY) return 0;
  }
  switch (message) {
    // Without a Cancel button the notification still goes out, with a control handle of 0. The
    // window stays open unless the procedure acts on it.
    case WM_CLOSE:
      // The close box is Cancel.
      Notify(hwnd, IDCANCEL, BN_CLICKED, FindControl(hwnd, IDCANCEL));
      return 0;
    case WM_CREATE:
    case WM_DESTROY: return 0;
    default: return DefWindowProc(hwnd, message, wParam, lParam);
  }
}

// MakeDialog may run on several threads; call_once registers the class once and makes the others
// wait until it is there, as CreateWindow needs it.
void RegisterDialogClass() {
  static std::once_flag once;
  std::call_once(once, [] {
    WindowClass cls;
    cls.name = std::string(kDialogClassName);
    cls.procedure = DialogWindowProc;
    RegisterClass(cls);
  });
}

// The radio buttons of the group the control belongs to: from the nearest
// radio button that starts a group (or the first radio after another kind)
// up to the next group start or control of another kind.
std::vector<HWND> RadioGroup(HWND dialog, HWND control) {
  // With radios A (starts a group), B, C (starts a group), D, a search for B collects A and B and
  // stops at C. A search for D collects A and B, throws them away at C, and ends with C and D. The
  // order is that of the template's controls.
  DialogTable& t = Dialogs();
  std::lock_guard<std::mutex> lock(t.mutex);
  std::vector<HWND> group, result;
  auto d = t.dialogs.find(dialog);
  if (d == t.dialogs.end()) return result;
  bool found = false;
  for (HWND c : d->second.controls) {
    const ControlState& s = t.controls[c];
    const bool radio = s.kind == ControlKind::kRadioButton;
    if (!radio || s.new_group) {
      if (found) break;
      group.clear();
    }
    if (radio) group.push_back(c);
    if (c == control) found = true;
  }
  if (found) result = group;
  return result;
}

// The control a player's input names: one of the dialog's own, else one of
// a page shown inside it.
HWND FindInputControl(HWND dialog, int32_t id) {
  if (const HWND own = FindControl(dialog, id)) return own;
  std::vector<HWND> pages;
  // The list is copied because IsWindowVisible is called, and FindControl locks the table, for
  // each page.
  WithDialog(dialog, [&](DialogState& d) { pages = d.pages; });
  for (HWND page : pages) {
    // When two pages use the same id, the control on the visible one is meant.
    if (!IsWindowVisible(page)) continue;
    if (const HWND control = FindControl(page, id)) return control;
  }
  return 0;
}

// Returns a copy, so the answerer runs without the lock and stays whole even if SetDialogAnswerer
// replaces it meanwhile.
DialogAnswerer CurrentAnswerer() {
  std::lock_guard<std::mutex> lock(Dialogs().mutex);
  return Dialogs().answerer;
}

bool Ended(HWND dialog) {
  // A dialog that is no longer in the table counts as ended, so loops that wait on it stop when
  // its procedure destroys it.
  bool ended = true;
  WithDialog(dialog, [&](DialogState& d) { ended = d.ended; });
  return ended;
}

// Closes a dialog as a player who gives no answer: Escape, then the close
// box, then an end with Cancel for a dialog that refuses both. The dialog's
// procedure sees what a player's Cancel gives it, so the caller gets the
// answer the dialog has for "no choice".
void CloseUnanswered(HWND dialog) {
  if (Ended(dialog)) return;
  ApplyDialogInput(dialog, DialogInput{DialogInput::Kind::kEscape, 0, {}, 0});
  if (Ended(dialog)) return;
  // Escape is refused while the Cancel button is disabled, but WM_CLOSE reaches the procedure even
  // then.
  ApplyDialogInput(dialog, DialogInput{DialogInput::Kind::kClose, 0, {}, 0});
  if (Ended(dialog)) return;
  // Sets the result directly, without asking the procedure, so the dialog is ended whatever the
  // procedure did with the two attempts.
  EndDialog(dialog, IDCANCEL);
}

// Answers the dialog in place of a player, and leaves none open.
void AnswerHeadless(HWND dialog, int32_t template_id, const DialogAnswerer& answerer) {
  answerer(dialog, template_id);
  // What the answers posted (a picture's click posts its dialog a message)
  // has its turn first, as the dialog's loop would give it; the bound keeps
  // a dialog that posts without end from holding the run.
  constexpr int kPostedTurns = 64;
  MSG msg;
  // PeekMessage does not wait, so the loop stops at an empty queue, at an ended dialog or after 64
  // messages, whichever comes first.
  for (int i = 0; i < kPostedTurns && !Ended(dialog) && PeekMessage(msg, PM_REMOVE); ++i) {
    if (msg.message == WM_QUIT) {
      // The quit request was removed from the queue by the peek; it is put back for the loop that
      // encloses this dialog.
      PostQuitMessage(static_cast<int>(msg.wParam));
      break;
    }
    if (!IsDialogMessage(dialog, msg)) {
      TranslateMessage(msg);
      DispatchMessage(msg);
    }
  }
  CloseUnanswered(dialog);
}

// Cuts the UTF-8 text so that its CP932 form has at most `limit` bytes,
// never inside a character.
std::string LimitText(const std::string& utf8, uint32_t limit) {
  // Takes UTF-8 but returns CP932, the form WM_SETTEXT is given here. A limit of 0 means no limit.
  // With a limit of 5 and three two-byte characters, i goes 0, 2, 4; the third would end at 6, so
  // 4 bytes are kept.
  std::string cp932 = Utf8ToSjisLossy(utf8);
  if (limit == 0 || cp932.size() <= limit) return cp932;
  size_t i = 0;
  while (i < cp932.size()) {
    const uint8_t b = static_cast<uint8_t>(cp932[i]);
    // Bytes 0x81 to 0x9F and 0xE0 to 0xFC open a two-byte character in CP932; the rest stand
    // alone, half-width katakana included.
    const size_t width = ((b >= 0x81 && b <= 0x9F) || (b >= 0xE0 && b <= 0xFC)) ? 2 : 1;
    if (i + width > limit) break;
    i += width;
  }
  cp932.resize(i);
  return cp932;
}

}  // namespace

namespace ui_detail {

// The window is made without WS_VISIBLE, so the caller shows it. A nonzero embed_in makes a page
// at origin inside that dialog, and owner is then not used. Returns 0 when the dialog's window
// cannot be made; a control that cannot be made is just left out.
HWND MakeDialog(const DialogTemplate& t, HWND owner, DLGPROC procedure, LPARAM param, bool modal, HWND embed_in,
                POINT origin) {
  RegisterDialogClass();
  const RECT client = DialogUnitsToPixels(RECT{0, 0, t.width_dlu, t.height_dlu});
  CreateWindowParams params;
  params.class_name = std::string(kDialogClassName);
  params.title = Utf8ToSjisLossy(t.caption_utf8);
  if (embed_in != 0) {
    // A page: no caption, drawn inside the other dialog, shown by it.
    params.style = WS_CHILD;
    params.window_rect = RECT{origin.x, origin.y, origin.x + client.width(), origin.y + client.height()};
    params.owner = embed_in;
  } else {
    // Centred over the owner, or over the screen without one.
    RECT over{0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
    if (owner) GetWindowRect(owner, over);
    // Over an owner from 100 to 740, a dialog 300 wide starts at 100 + (640 - 300) / 2 = 270. A
    // dialog wider than its owner gets a negative offset and sticks out on both sides.
    const int32_t x = over.left + (over.width() - client.width()) / 2;
    const int32_t y = over.top + (over.height() - client.height()) / 2;
    params.style = WS_CAPTION | (t.close_box ? WS_SYSMENU : 0);
    params.window_rect = RECT{x, y, x + client.width(), y + client.height()};
    params.owner = owner;
  }
  const HWND dialog = CreateWindow(params);
  if (dialog == 0) return 0;
  {
    std::lock_guard<std::mutex> lock(Dialogs().mutex);
    DialogState& d = Dialogs().dialogs[dialog];
    d.template_id = t.id;
    d.width = client.width();
    d.height = client.height();
    d.close_box = t.close_box;
    d.modal = modal;
    if (embed_in != 0) {
      d.embedded_in = embed_in;
      d.origin = origin;
      auto parent = Dialogs().dialogs.find(embed_in);
      // This link lets input and snapshots of the outer dialog reach the page's controls;
      // WM_NCDESTROY of the page removes it.
      if (parent != Dialogs().dialogs.end()) parent->second.pages.push_back(dialog);
    }
  }
  HWND first_focus = 0;
  HWND previous = 0;
  for (const ControlTemplate& ct : t.controls) {
    CreateWindowParams cp;
    cp.class_name = ui_detail::ControlClassName(ct.kind);
    cp.title = Utf8ToSjisLossy(ct.text_utf8);
    cp.style = WS_CHILD | (ct.hidden ? 0 : WS_VISIBLE);
    cp.window_rect = DialogUnitsToPixels(ct.dlu);
    cp.owner = dialog;
    const HWND control = CreateWindow(cp);
    if (control == 0) continue;
    // Taken after the control's window exists and released at the end of each round, so
    // CreateWindow runs without the lock.
    std::lock_guard<std::mutex> lock(Dialogs().mutex);
    ControlState& c = Dialogs().controls[control];
    c.dialog = dialog;
    c.id = ct.id;
    c.kind = ct.kind;
    c.rect = cp.window_rect;
    ui_detail::SetControlTextUtf8(c, ct.text_utf8);
    c.enabled = !ct.disabled;
    c.visible = !ct.hidden;
    c.read_only = ct.read_only;
    c.multiline = ct.multiline;
    c.new_group = ct.new_group;
    c.sorted = ct.sorted;
    c.limit = ct.limit;
    c.single_selection = ct.single_selection;
    c.multiple = ct.multiple;
    c.reversed = ct.reversed;
    if (c.kind == ControlKind::kUpDown) {
      // An up-down steps the edit field before it.
      auto p = Dialogs().controls.find(previous);
      // The order in the template decides: an edit field directly followed by an up-down is paired
      // with it, while any other control made in between leaves the up-down without a buddy.
      if (p != Dialogs().controls.end() && p->second.kind == ControlKind::kEdit) c.buddy = previous;
      c.range_min = 0;
      c.range_max = 100;
    }
    if (c.kind == ControlKind::kIpAddress) ui_detail::SetIpAddressText(c);
    if (c.kind == ControlKind::kTreeView) c.selection = 0;  // the selected item's handle: none
    Dialogs().dialogs[dialog].controls.push_back(control);
    previous = control;
    // The first enabled, visible control with an id of 0 or more; labels with -1 are skipped. It
    // stays 0 when there is none, and goes to the procedure as wParam of WM_INITDIALOG.
    if (first_focus == 0 && ct.id >= 0 && c.enabled && c.visible) first_focus = control;
  }
  // The procedure comes in now, so its first message is WM_INITDIALOG.
  WithDialog(dialog, [&](DialogState& d) { d.procedure = procedure; });
  // All controls exist by now, so the procedure can fill them. It may already call EndDialog here,
  // which is why RunModalDialog checks Ended before it shows the dialog. Its return value is not
  // used.
  SendMessage(dialog, WM_INITDIALOG, static_cast<WPARAM>(first_focus), param);
  return dialog;
}

// For a control only the visible flag is kept. For a dialog the first show matters: modal dialogs
// are answered by RunModalDialog, and pages are reached through the dialog around them, so neither
// gets an answer from here.
void NoteWindowShown(HWND hwnd, bool visible) {
  if (WithControlState(hwnd, [&](ControlState& c) { c.visible = visible; })) return;
  bool first_show = false;
  WithDialog(hwnd, [&](DialogState& d) {
    first_show = visible && !d.modal && d.embedded_in == 0 && !d.shown_once;
    if (visible) d.shown_once = true;
    if (first_show) d.first_answer_due = true;
  });
  // Posted rather than called, so the answers run when the dialog's thread next handles messages
  // and not in the middle of the call that shows the window.
  if (first_show && CurrentAnswerer()) PostMessage(hwnd, DialogAnswerMessage(), 0, 0);
}

}  // namespace ui_detail

// 50 x 14 units become 50 * 6 / 4 = 75 by 14 * 12 / 8 = 21 pixels. Each edge is cut to a whole
// pixel on its own, so one unit of width is 1 pixel from left 0 (0 to 1) but 2 pixels from left 1
// (1 to 3).
RECT DialogUnitsToPixels(const RECT& dlu) {
  auto x = [](int32_t v) { return v * kDialogBaseUnitX / 4; };
  auto y = [](int32_t v) { return v * kDialogBaseUnitY / 8; };
  return RECT{x(dlu.left), y(dlu.top), x(dlu.right), y(dlu.bottom)};
}

HWND CreateDialogParam(int32_t template_id, HWND owner, DLGPROC procedure, LPARAM param) {
  const DialogTemplate* t = FindDialogTemplate(template_id);
  return t ? CreateDialogIndirectParam(*t, owner, procedure, param) : 0;
}

HWND CreateDialogIndirectParam(const DialogTemplate& t, HWND owner, DLGPROC procedure, LPARAM param) {
  const HWND dialog = ui_detail::MakeDialog(t, owner, procedure, param, false, 0, POINT{});
  // WM_INITDIALOG has been handled by now, so the dialog appears with the contents its procedure
  // set up.
  if (dialog != 0 && !t.modeless) ShowWindow(dialog, SW_SHOW);
  return dialog;
}

INT_PTR DialogBoxParam(int32_t template_id, HWND owner, DLGPROC procedure, LPARAM param) {
  const DialogTemplate* t = FindDialogTemplate(template_id);
  return t ? DialogBoxIndirectParam(*t, owner, procedure, param) : -1;
}

INT_PTR DialogBoxIndirectParam(const DialogTemplate& t, HWND owner, DLGPROC procedure, LPARAM param) {
  return ui_detail::RunModalDialog(t, owner, procedure, param, true);
}

// The owner is disabled first, so it takes no input even during WM_INITDIALOG, and both ways out
// restore it. With answerable false the installed answerer is not asked and no console note is
// written.
INT_PTR ui_detail::RunModalDialog(const DialogTemplate& t, HWND owner, DLGPROC procedure, LPARAM param,
                                  bool answerable) {
  // EnableWindow tells whether the owner was disabled before. If it was, say by another dialog
  // that is still open, it must stay disabled when this one closes.
  const bool owner_was_disabled = owner != 0 && EnableWindow(owner, false);
  const HWND dialog = ui_detail::MakeDialog(t, owner, procedure, param, true, 0, POINT{});
  if (dialog == 0) {
    if (owner != 0 && !owner_was_disabled) EnableWindow(owner, true);
    return -1;
  }
  // A session that ends takes no answers: a dialog asked for from then on
  // closes before it shows. The dialog is in the table of open dialogs by
  // now, so an end that begins after this look wakes the loop below.
  if (SessionEnding()) CloseUnanswered(dialog);
  if (!Ended(dialog)) ShowWindow(dialog, SW_SHOW);
  if (const DialogAnswerer answerer = answerable ? CurrentAnswerer() : nullptr; answerer && !Ended(dialog)) {
    AnswerHeadless(dialog, t.id, answerer);
  }
  bool quit = false;
  int quit_code = 0;
  // Looked at before each wait: EndDialog on this thread posts no wake-up, so an end made while a
  // message was dispatched has to be seen before GetMessage sleeps again.
  while (IsWindow(dialog) && !Ended(dialog)) {
    if (SessionEnding()) {
      CloseUnanswered(dialog);
      break;
    }
    MSG msg;
    if (!GetMessage(msg)) {
      // Remembered and posted again only after the dialog is destroyed, so the caller's own loop
      // ends too. The dialog has not ended in this case, so the result is 0.
      quit = true;
      quit_code = static_cast<int>(msg.wParam);
      break;
    }
    if (!IsDialogMessage(dialog, msg)) {
      TranslateMessage(msg);
      DispatchMessage(msg);
    }
  }
  INT_PTR result = 0;
  // Read before DestroyWindow, since WM_NCDESTROY erases the entry. When the procedure destroyed
  // the window itself, the entry is gone and the result is 0.
  WithDialog(dialog, [&](DialogState& d) { result = d.ended ? d.result : 0; });
  if (owner != 0 && !owner_was_disabled) EnableWindow(owner, true);
  const std::string caption = SjisToUtf8Lossy(GetWindowText(dialog));
  if (IsWindow(dialog)) DestroyWindow(dialog);
  if (answerable) {
    pf::ConsoleNote("dialog %d \"%s\" -> %lld", t.id, caption.c_str(), static_cast<long long>(result));
  }
  if (quit) PostQuitMessage(quit_code);
  return result;
}

// Only marks the entry; a modal dialog's window stays until its loop sees the mark, reads the
// result and destroys it. A second call before that replaces the result.
bool EndDialog(HWND dialog, INT_PTR result) {
  bool modal = false;
  if (!WithDialog(dialog, [&](DialogState& d) {
        d.ended = true;
        d.result = result;
        modal = d.modal;
      })) {
    return false;
  }
  if (modal) {
    // A loop asleep on another thread is woken to see the end. On the
    // dialog's own thread the loop looks again as soon as this returns; a
    // wake-up posted there would outlive the dialog in the thread's queue.
    if (GetWindowThreadId(dialog) != ui_detail::CurrentUiThreadId()) PostMessage(dialog, WM_NULL, 0, 0);
  } else {
    ShowWindow(dialog, SW_HIDE);
  }
  return true;
}

// The woken loops go back to their SessionEnding check, so that must be true before this is
// called; otherwise they would just sleep again.
void ui_detail::WakeModalDialogLoops() {
  std::vector<HWND> open;
  {
    DialogTable& t = Dialogs();
    std::lock_guard<std::mutex> lock(t.mutex);
    for (const auto& [hwnd, d] : t.dialogs) {
      if (d.modal && !d.ended) open.push_back(hwnd);
    }
  }
  // The loops close their dialogs themselves, on their own threads, where
  // the procedures run. A loop on the calling thread looks again as soon as
  // what it dispatched returns.
  for (HWND dialog : open) {
    if (GetWindowThreadId(dialog) != ui_detail::CurrentUiThreadId()) PostMessage(dialog, WM_NULL, 0, 0);
  }
}

int EndThreadDialogs(uint32_t thread_id, INT_PTR result) {
  // Collected first and ended afterwards, because EndDialog locks the table itself. Nested dialogs
  // of the thread are all marked, and their loops return from the innermost outwards.
  std::vector<HWND> open;
  {
    DialogTable& t = Dialogs();
    std::lock_guard<std::mutex> lock(t.mutex);
    for (const auto& [hwnd, d] : t.dialogs) {
      if (d.modal && !d.ended) open.push_back(hwnd);
    }
  }
  int ended = 0;
  for (HWND dialog : open) {
    // Thread id 0 matches no dialog. A dialog that left the table since the list was made gives
    // false and is not counted.
    if (thread_id != 0 && GetWindowThreadId(dialog) == thread_id && EndDialog(dialog, result)) ++ended;
  }
  return ended;
}

bool IsDialog(HWND hwnd) {
  // The visit does nothing; being in the table is the answer. Pages count as dialogs too.
  return WithDialog(hwnd, [](DialogState&) {});
}

int32_t DialogTemplateId(HWND dialog) {
  int32_t id = 0;
  WithDialog(dialog, [&](DialogState& d) { id = d.template_id; });
  return id;
}

HWND GetDlgItem(HWND dialog, int32_t id) { return FindControl(dialog, id); }

int32_t GetDlgCtrlID(HWND control) {
  int32_t id = 0;
  WithControlState(control, [&](ControlState& c) { id = c.id; });
  return id;
}

bool SetDlgItemText(HWND dialog, int32_t id, std::string_view text_cp932) {
  const HWND control = FindControl(dialog, id);
  if (control == 0) return false;
  // A string_view need not end in a zero byte, but WM_SETTEXT is given a C string, so a terminated
  // copy is made. It has to live only until SendMessage returns.
  const std::string text(text_cp932);
  SendMessage(control, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text.c_str()));
  return true;
}

std::string GetDlgItemText(HWND dialog, int32_t id) {
  std::string text;
  // Reads the stored CP932 text without sending a message. A missing control gives an empty
  // string, the same as an empty control.
  WithControlState(FindControl(dialog, id), [&](ControlState& c) { text = c.cp932; });
  return text;
}

bool SetDlgItemInt(HWND dialog, int32_t id, int64_t value) { return SetDlgItemText(dialog, id, std::to_string(value)); }

LRESULT SendDlgItemMessage(HWND dialog, int32_t id, WindowMessage message, WPARAM wParam, LPARAM lParam) {
  const HWND control = FindControl(dialog, id);
  return control ? SendMessage(control, message, wParam, lParam) : 0;
}

bool CheckDlgButton(HWND dialog, int32_t id, UINT check) {
  const HWND control = FindControl(dialog, id);
  if (control == 0) return false;
  SendMessage(control, BM_SETCHECK, check, 0);
  return true;
}

UINT IsDlgButtonChecked(HWND dialog, int32_t id) {
  const HWND control = FindControl(dialog, id);
  return control ? static_cast<UINT>(SendMessage(control, BM_GETCHECK, 0, 0)) : BST_UNCHECKED;
}

bool CheckRadioButton(HWND dialog, int32_t first, int32_t last, int32_t check) {
  if (!IsDialog(dialog)) return false;
  // Ids in the range without a control are skipped. When check lies outside first..last, all
  // buttons found are unchecked. No BN_CLICKED is sent from here.
  for (int32_t id = first; id <= last; ++id) {
    if (const HWND control = FindControl(dialog, id)) {
      SendMessage(control, BM_SETCHECK, id == check ? BST_CHECKED : BST_UNCHECKED, 0);
    }
  }
  return true;
}

bool EnableWindow(HWND hwnd, bool enable) {
  bool was_disabled = false;
  // A control keeps the flag in its own entry; for other windows only the disabled ones are
  // listed, so a window that was never disabled needs no entry.
  if (WithControlState(hwnd, [&](ControlState& c) {
        was_disabled = !c.enabled;
        c.enabled = enable;
      })) {
    return was_disabled;
  }
  if (!IsWindow(hwnd)) return false;
  std::lock_guard<std::mutex> lock(Dialogs().mutex);
  was_disabled = Dialogs().disabled.count(hwnd) != 0;
  if (enable) {
    Dialogs().disabled.erase(hwnd);
  } else {
    Dialogs().disabled.insert(hwnd);
  }
  return was_disabled;
}

bool IsWindowEnabled(HWND hwnd) {
  bool enabled = false;
  if (WithControlState(hwnd, [&](ControlState& c) { enabled = c.enabled; })) return enabled;
  // A handle that is no window counts as not enabled, whereas a window missing from the disabled
  // set is enabled.
  if (!IsWindow(hwnd)) return false;
  std::lock_guard<std::mutex> lock(Dialogs().mutex);
  return Dialogs().disabled.count(hwnd) == 0;
}

// Enter, Escape and the close box concern the whole dialog and come first; after them a control is
// looked up and the input goes by its kind. True means the input was delivered, not that the
// procedure did anything with it.
bool ApplyDialogInput(HWND dialog, const DialogInput& input) {
  if (!IsDialog(dialog) || GetWindowThreadId(dialog) != ui_detail::CurrentUiThreadId()) return false;
  using Kind = DialogInput::Kind;
  switch (input.kind) {
    case Kind::kEnter: {
      // The default button, or OK when there is none.
      int32_t id = IDOK;
      HWND control = 0;
      {
        DialogTable& t = Dialogs();
        std::lock_guard<std::mutex> lock(t.mutex);
        for (HWND c : t.dialogs[dialog].controls) {
          const ControlState& s = t.controls[c];
          if (s.kind == ControlKind::kDefaultButton && s.visible) {
            // A visible default button that is disabled makes Enter do nothing; it does not fall
            // back to OK. A hidden one is passed over and the search goes on.
            if (!s.enabled) return false;
            id = s.id;
            control = c;
            break;
          }
        }
      }
      Notify(dialog, id, BN_CLICKED, control);
      return true;
    }
    case Kind::kEscape: {
      const HWND cancel = FindControl(dialog, IDCANCEL);
      // Only a Cancel button that exists and is disabled blocks Escape. Without one, IDCANCEL is
      // sent all the same.
      if (cancel != 0 && !IsWindowEnabled(cancel)) return false;
      Notify(dialog, IDCANCEL, BN_CLICKED, cancel);
      return true;
    }
    case Kind::kClose: SendMessage(dialog, WM_CLOSE, 0, 0); return true;
    default: break;
  }
  const HWND control = FindInputControl(dialog, input.control);
  // A copy taken under the lock, against which the input is checked. Changes are written through
  // WithControlState, so this copy still shows the state before the input.
  ControlState before;
  if (control == 0 || !WithControlState(control, [&](ControlState& c) { before = c; })) return false;
  if (!before.enabled || !before.visible) return false;
  // A control on a page tells the page.
  dialog = before.dialog;
  switch (before.kind) {
    case ControlKind::kListView: return ui_detail::ListViewInput(dialog, control, before, input);
    case ControlKind::kUpDown: return ui_detail::UpDownInput(dialog, control, before, input);
    case ControlKind::kIpAddress: return ui_detail::IpAddressInput(dialog, control, before, input);
    case ControlKind::kTreeView: return ui_detail::TreeViewInput(dialog, control, before, input);
    case ControlKind::kTab: return ui_detail::TabInput(dialog, control, before, input);
    default: break;
  }
  switch (input.kind) {
    case Kind::kClick:
      if (before.kind == ControlKind::kOwnerDrawn) {
        // A picture has no notification of its own: its window procedure
        // sees the button go down and up in its middle, and a dialog that
        // wants clicks puts a procedure of its own there.
        const LPARAM middle = MAKELPARAM(before.rect.width() / 2, before.rect.height() / 2);
        SendMessage(control, WM_LBUTTONDOWN, MK_LBUTTON, middle);
        // The procedure may destroy the picture when the button goes down; the release is sent
        // only if it is still there.
        if (IsWindow(control)) SendMessage(control, WM_LBUTTONUP, 0, middle);
        return true;
      }
      if (before.kind == ControlKind::kCheckBox) {
        // Changed before the notification, so the procedure finds the new state when BN_CLICKED
        // arrives.
        WithControlState(control, [](ControlState& c) { c.checked = !c.checked; });
      } else if (before.kind == ControlKind::kRadioButton) {
        for (HWND c : RadioGroup(dialog, control)) {
          WithControlState(c, [&](ControlState& s) { s.checked = c == control; });
        }
      } else if (before.kind != ControlKind::kPushButton && before.kind != ControlKind::kDefaultButton) {
        return false;
      }
      Notify(dialog, before.id, BN_CLICKED, control);
      return true;
    case Kind::kType: {
      if (before.kind != ControlKind::kEdit || before.read_only) return false;
      // The limit is in CP932 bytes, not characters, so it is applied after the conversion.
      const std::string text = LimitText(input.text_utf8, before.limit);
      SendMessage(control, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text.c_str()));
      return true;
    }
    case Kind::kSelect:
    case Kind::kDoubleClick: {
      const bool list = before.kind == ControlKind::kListBox;
      if (!list && (before.kind != ControlKind::kComboBox || input.kind == Kind::kDoubleClick)) return false;
      // The index must name an existing item, so an empty list refuses every pick and the access
      // to c.items below stays in range.
      if (input.value < 0 || static_cast<size_t>(input.value) >= before.items.size()) return false;
      WithControlState(control, [&](ControlState& c) {
        c.selection = input.value;
        // A click in a list of multiple selection turns that item over.
        if (c.multiple) c.items[static_cast<size_t>(input.value)].selected ^= true;
      });
      if (list) {
        Notify(dialog, before.id, LBN_SELCHANGE, control);
        // A double click gives both notifications, the selection first, so the procedure knows the
        // item before it acts on it.
        if (input.kind == Kind::kDoubleClick) Notify(dialog, before.id, LBN_DBLCLK, control);
      } else {
        Notify(dialog, before.id, CBN_SELENDOK, control);
        Notify(dialog, before.id, CBN_SELCHANGE, control);
      }
      return true;
    }
    case Kind::kSlide: {
      if (before.kind != ControlKind::kTrackBar) return false;
      int32_t position = 0;
      WithControlState(control, [&](ControlState& c) {
        // With a range of 0 to 100, a slide to 130 ends at 100. The clamped position, not the one
        // asked for, goes into the high word of WM_HSCROLL.
        c.position = std::clamp(input.value, c.range_min, c.range_max);
        position = c.position;
      });
      SendMessage(dialog, WM_HSCROLL, MAKEWPARAM(static_cast<int>(TB_THUMBPOSITION), position),
                  static_cast<LPARAM>(control));
      SendMessage(dialog, WM_HSCROLL, MAKEWPARAM(static_cast<int>(TB_ENDTRACK), 0), static_cast<LPARAM>(control));
      return true;
    }
    default: return false;
  }
}

bool PostDialogInput(HWND dialog, const DialogInput& input) {
  if (!WithDialog(dialog, [&](DialogState& d) {
        // A player cannot outpace the dialog by much; a stuck dialog does not
        // collect inputs without end.
        if (d.inputs.size() < 256) d.inputs.push_back(input);
      })) {
    return false;
  }
  // Posted after the input is queued, so that the wake-up finds it.
  return PostMessage(dialog, ui_detail::DialogInputMessage(), 0, 0);
}

namespace {

// Must be called with the table locked, as it reads live state. The origin moves a page's control
// into the outer dialog's area: with origin (10, 30), a corner at (5, 5) lands at (15, 35).
ControlSnapshot SnapshotControl(const ControlState& s, POINT origin) {
  ControlSnapshot v;
  v.kind = s.kind;
  v.id = s.id;
  v.rect = RECT{s.rect.left + origin.x, s.rect.top + origin.y, s.rect.right + origin.x, s.rect.bottom + origin.y};
  v.text_utf8 = s.utf8;
  v.enabled = s.enabled;
  v.visible = s.visible;
  v.checked = s.checked;
  v.read_only = s.read_only;
  v.multiline = s.multiline;
  v.reversed = s.reversed;
  v.limit = s.limit;
  for (const auto& item : s.items) v.items_utf8.push_back(item.utf8);
  // Filled only for multiple selection; otherwise the list stays empty and selection alone tells
  // the picked item.
  if (s.multiple)
    for (const auto& item : s.items) v.items_selected.push_back(item.selected);
  v.selection = s.selection;
  v.range_min = s.range_min;
  v.range_max = s.range_max;
  v.position = s.position;
  for (const auto& column : s.columns) {
    v.columns.push_back(ColumnSnapshot{column.utf8, column.width, column.format == 1});
  }
  if (s.kind == ControlKind::kTreeView) {
    v.rows = ui_detail::VisibleTreeRows(s);
  } else {
    for (const auto& row : s.rows) {
      RowSnapshot r;
      for (const auto& cell : row.cells) r.cells_utf8.push_back(cell.utf8);
      // Only this bit is looked at: a state of 3 counts as selected, a state of 1 does not.
      r.selected = (row.state & 2) != 0;
      v.rows.push_back(std::move(r));
    }
  }
  v.top_row = s.top_row;
  for (int i = 0; i < 4; ++i) v.fields[i] = s.fields[i];
  v.tip_utf8 = s.tip_utf8;
  v.tip_width = s.tip_width;
  v.drawing = s.drawing;
  v.pointer = s.pointer;
  return v;
}

}  // namespace

bool SnapshotDialog(HWND dialog, DialogSnapshot& out) {
  // The caption is the window's title, which its procedure may change.
  const std::string title = GetWindowText(dialog);
  std::vector<HWND> pages;
  // Window calls are made before the long lock below, and the dialog is looked up again under it,
  // since it may go away in between. On false, out is left as it was.
  if (!WithDialog(dialog, [&](DialogState& d) { pages = d.pages; })) return false;
  std::erase_if(pages, [](HWND page) { return !IsWindowVisible(page); });
  DialogTable& t = Dialogs();
  std::lock_guard<std::mutex> lock(t.mutex);
  auto d = t.dialogs.find(dialog);
  if (d == t.dialogs.end()) return false;
  out.hwnd = dialog;
  out.caption_utf8 = SjisToUtf8Lossy(title);
  out.width = d->second.width;
  out.height = d->second.height;
  out.close_box = d->second.close_box;
  out.controls.clear();
  auto add = [&](const DialogState& from, POINT origin) {
    for (HWND c : from.controls) {
      auto it = t.controls.find(c);
      if (it != t.controls.end()) out.controls.push_back(SnapshotControl(it->second, origin));
    }
  };
  add(d->second, POINT{});
  for (HWND page : pages) {
    auto p = t.dialogs.find(page);
    if (p != t.dialogs.end()) add(p->second, p->second.origin);
  }
  return true;
}

bool AnswerModelessDialog(HWND dialog) {
  const DialogAnswerer answerer = CurrentAnswerer();
  if (!answerer || !IsDialog(dialog)) return false;
  // This answer is the show's: the one posted for a first show is not due.
  WithDialog(dialog, [](DialogState& d) { d.first_answer_due = false; });
  answerer(dialog, DialogTemplateId(dialog));
  return true;
}

void SetDialogAnswerer(DialogAnswerer answerer) {
  std::lock_guard<std::mutex> lock(Dialogs().mutex);
  // An answerer that is running now goes on with the copy it was started from; the new one counts
  // from the next lookup.
  Dialogs().answerer = std::move(answerer);
}

// "100:5=abc,1;200:escape" gives dialog 100 the text abc in control 5 and a click on control 1,
// and dialog 200 an Escape. On false, out holds the dialogs read before the malformed one.
bool ParseDialogAnswers(std::string_view text, std::vector<DialogAnswer>& out) {
  out.clear();
  auto parse_int = [](std::string_view s, int32_t& v) {
    // The whole piece must be a number in range: "12x", a leading space or a plus sign is refused,
    // while a minus sign is accepted.
    const auto [ptr, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
    return !s.empty() && ec == std::errc() && ptr == s.data() + s.size();
  };
  while (!text.empty()) {
    const size_t semi = text.find(';');
    std::string_view part = text.substr(0, semi);
    text = semi == std::string_view::npos ? std::string_view() : text.substr(semi + 1);
    // Lets a closing or doubled semicolon pass.
    if (part.empty()) continue;
    const size_t colon = part.find(':');
    DialogAnswer answer;
    if (colon == std::string_view::npos || !parse_int(part.substr(0, colon), answer.dialog)) return false;
    std::string_view actions = part.substr(colon + 1);
    // "100:" gives an entry without inputs. A comma at the end is accepted, but an empty action
    // between two commas is read as a click without a number and fails.
    while (!actions.empty()) {
      const size_t comma = actions.find(',');
      const std::string_view action = actions.substr(0, comma);
      actions = comma == std::string_view::npos ? std::string_view() : actions.substr(comma + 1);
      DialogInput input;
      // Looked for before the number signs, so "5=a#b" types a#b, and the first equals sign
      // splits, so "5=a=b" types a=b. The text cannot hold a comma or semicolon, as those have
      // already split the input.
      const size_t eq = action.find('=');
      if (action == "enter") {
        input.kind = DialogInput::Kind::kEnter;
      } else if (action == "escape") {
        input.kind = DialogInput::Kind::kEscape;
      } else if (eq != std::string_view::npos) {
        input.kind = DialogInput::Kind::kType;
        input.text_utf8 = std::string(action.substr(eq + 1));
        if (!parse_int(action.substr(0, eq), input.control)) return false;
      } else if (const size_t twice = action.find("##"); twice != std::string_view::npos) {
        // Tried before the single sign, which "7##2" contains as well: split there, the rest would
        // be "#2", which is no number.
        input.kind = DialogInput::Kind::kDoubleClick;
        if (!parse_int(action.substr(0, twice), input.control) || !parse_int(action.substr(twice + 2), input.value))
          return false;
      } else if (const size_t hash = action.find('#'); hash != std::string_view::npos) {
        input.kind = DialogInput::Kind::kSelect;
        if (!parse_int(action.substr(0, hash), input.control) || !parse_int(action.substr(hash + 1), input.value))
          return false;
      } else {
        input.kind = DialogInput::Kind::kClick;
        if (!parse_int(action, input.control)) return false;
      }
      answer.inputs.push_back(std::move(input));
    }
    out.push_back(std::move(answer));
  }
  return true;
}

}  // namespace pf
