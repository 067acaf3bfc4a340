/*
 * Carries values both ways between the controls of a settings page and the page's model.
 * InitPageControls, RedrawPageControls and HandlePageControl find the model's concrete type by
 * dynamic_cast and pass on to the helpers for that type. A player's change goes into the model
 * first, and where other controls depend on it the page is then set again from the model, so the
 * model decides what is shown. A handler's result tells the caller whether the settings count as
 * changed. The one state kept here is the message page's sample text, held per page window until
 * ForgetPageControls.
 */
#include "tools/settings_page_controls.h"

#include <cstdlib>
#include <map>
#include <string>
#include <vector>

#include "platform/os/text_codec.h"
#include "platform/ui/controls.h"
#include "platform/ui/dialog.h"
#include "platform/ui/message.h"
#include "platform/ui/up_down.h"
#include "platform/ui/window.h"
#include "tools/sample_text.h"
#include "tools/settings_effect_page.h"
#include "tools/settings_font_page.h"
#include "tools/settings_input_page.h"
#include "tools/settings_message_page.h"
#include "tools/settings_sound_page.h"
#include "tools/settings_window_page.h"

namespace qn {
namespace {

using namespace pf;

void Check(HWND page, int32_t id, bool on) { CheckDlgButton(page, id, on ? 1 : 0); }
bool Checked(HWND page, int32_t id) { return IsDlgButtonChecked(page, id) != 0; }
// The 1 in wParam makes the track bar redraw itself at the new position.
void Track(HWND page, int32_t id, int position) { SendDlgItemMessage(page, id, TBM_SETPOS, 1, position); }
int TrackOf(HWND control) { return static_cast<int>(SendMessage(control, TBM_GETPOS, 0, 0)); }
// MAKELPARAM packs the two ends into 16 bits each, so low and high must fit in a word. A range of
// 0 to 255 with a tick of 16 has its marks at 16, 32, 48 and so on.
void TrackRange(HWND page, int32_t id, int low, int high, int tick) {
  SendDlgItemMessage(page, id, TBM_SETRANGE, 1, MAKELPARAM(low, high));
  SendDlgItemMessage(page, id, TBM_SETTICFREQ, tick, 0);
}
void Enable(HWND page, int32_t id, bool on) { EnableWindow(GetDlgItem(page, id), on); }
// The null test matters because a WM_COMMAND is handed on with control 0, and GetDlgItem gives 0
// for a control the page lacks. Without it the two zeros would match.
bool Is(HWND page, int32_t id, HWND control) { return control != 0 && control == GetDlgItem(page, id); }

// The multiple-selection lists of voices: one line per name.
void FillLines(HWND page, int32_t list, const std::vector<qnPlayLine>& lines) {
  // The list must keep the order of the lines, since RedrawLines and HandleLines use the row
  // number as the index of the line.
  for (const qnPlayLine& line : lines)
    SendDlgItemMessage(page, list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(line.name.c_str()));
}

void RedrawLines(HWND page, int32_t list, const std::vector<qnPlayLine>& lines) {
  // LB_SETSEL takes the state in wParam and the row in lParam, while LB_GETSEL in HandleLines
  // takes the row in wParam.
  for (size_t i = 0; i < lines.size(); ++i)
    SendDlgItemMessage(page, list, LB_SETSEL, lines[i].selected ? 1 : 0, static_cast<LPARAM>(i));
}

// The list, "全てON" and "全てOFF" of a page of voices.
template <typename Model>
bool HandleLines(HWND page, Model& m, int32_t list, int32_t id, UINT code) {
  // The notification does not say which rows changed, so the state of every row is read back into
  // the model.
  if (id == list && code == LBN_SELCHANGE) {
    // LB_GETSEL gives a positive number for a selected row, 0 for one not selected and a negative
    // LB_ERR on failure, so the test counts a failure as not selected.
    for (size_t i = 0; i < m.lines().size(); ++i) m.SelectLine(i, SendDlgItemMessage(page, list, LB_GETSEL, i, 0) > 0);
    return true;
  }
  if ((id == kIdAllOn || id == kIdAllOff) && code == BN_CLICKED) {
    if (id == kIdAllOn)
      m.AllOn();
    else
      m.AllOff();
    // The two buttons act on the model's lines, so the list has to be set from them afterwards.
    RedrawLines(page, list, m.lines());
    return true;
  }
  return false;
}

// Sound.
void RedrawSound(HWND page, const qnSoundPageModel& m) {
  for (int i = 0; i < kVolumes; ++i) {
    // The index is at once the place in the id arrays and the qnVolume value, so the arrays must
    // follow the order of the enumeration.
    const auto v = static_cast<qnVolume>(i);
    // Edit, spin button and track bar show the same volume. They are set together so that a change
    // made through one of them moves the other two.
    SetDlgItemText(page, kIdVolumeEdit[i], m.edit_text(v));
    SendDlgItemMessage(page, kIdVolumeUpDown[i], UDM_SETPOS32, 0, m.volume(v));
    Track(page, kIdVolumeTrack[i], m.track_position(v));
  }
  Check(page, kIdKeepVoice, m.keep_voice());
  RedrawLines(page, kIdVoiceGroups, m.lines());
}

bool HandleSound(HWND page, qnSoundPageModel& m, int32_t id, UINT code, HWND control) {
  if (HandleLines(page, m, kIdVoiceGroups, id, code)) return true;
  if (id == kIdKeepVoice && code == BN_CLICKED) {
    m.SetKeepVoice(Checked(page, id));
    return true;
  }
  for (int i = 0; i < kVolumes; ++i) {
    const auto v = static_cast<qnVolume>(i);
    if (id == kIdVolumeEdit[i] && code == EN_CHANGE) {
      // The text is taken before RedrawSound writes the model's own text over it.
      const std::string text = GetDlgItemText(page, id);
      m.TypeVolume(v, text);
      // strtol reads an empty edit as 0 and "07" as 7, so both pass the range test below and are
      // put back as typed. For "150" the test fails, and the text that RedrawSound took from the
      // model stays.
      const long typed = std::strtol(text.c_str(), nullptr, 10);
      RedrawSound(page, m);
      // A number on its way (or empty) stays as typed; one outside the range
      // shows the end it was held to.
      if (typed >= 0 && typed <= 100) SetDlgItemText(page, id, text);
      return true;
    }
    // A track bar's message brings no control id, so the bar is recognised by its window.
    if (Is(page, kIdVolumeTrack[i], control)) {
      m.MoveTrack(v, TrackOf(control));
      RedrawSound(page, m);
      return true;
    }
  }
  return false;
}

// Input.
void InitInput(HWND page, qnInputPageModel& m) {
  for (int button : m.listed()) {
    const std::string name = m.name(button);
    // LB_ADDSTRING answers with the row the name landed on, which is the row that must get the
    // item data.
    const int row = static_cast<int>(
        SendDlgItemMessage(page, kIdButtonList, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(name.c_str())));
    // The button number travels with the row, so HandleInput can turn a selected row back into a
    // button without knowing the order of listed().
    SendDlgItemMessage(page, kIdButtonList, LB_SETITEMDATA, row, button);
  }
  // Each slot has its own table of keys. Its combo box is filled in table order, and the row
  // numbers then serve shown_row() and Choose().
  for (int slot = 0; slot < kBindingSlots; ++slot)
    for (const qnKeyName& key : qnInputPageModel::Table(slot)) {
      const std::string name = Utf8ToSjisLossy(key.utf8);
      SendDlgItemMessage(page, kIdBindingList[slot], CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(name.c_str()));
    }
}

void RedrawInput(HWND page, const qnInputPageModel& m) {
  int row = 0;
  // The row is counted along listed(), the order in which InitInput added the buttons. If the
  // selected button is not among them, the list's selection stays as it was.
  for (int button : m.listed()) {
    if (button == m.selected()) SendDlgItemMessage(page, kIdButtonList, LB_SETCURSEL, row, 0);
    ++row;
  }
  for (int slot = 0; slot < kBindingSlots; ++slot) {
    SendDlgItemMessage(page, kIdBindingList[slot], CB_SETCURSEL, static_cast<WPARAM>(m.shown_row(slot)), 0);
    Check(page, kIdRepeatBox[slot], m.shown_repeat(slot));
  }
}

bool HandleInput(HWND page, qnInputPageModel& m, int32_t id, UINT code) {
  if (id == kIdButtonList && code == LBN_SELCHANGE) {
    const LRESULT row = SendDlgItemMessage(page, kIdButtonList, LB_GETCURSEL, 0, 0);
    // LB_GETCURSEL gives LB_ERR, a negative number, when no row is selected, and there is then no
    // item data to ask for.
    if (row < 0) return false;
    m.Select(static_cast<int>(SendDlgItemMessage(page, kIdButtonList, LB_GETITEMDATA, row, 0)));
    // The key lists and repeat boxes belong to the selected button, so they must follow the new
    // selection.
    RedrawInput(page, m);
    return false;  // showing another button changes nothing
  }
  for (int slot = 0; slot < kBindingSlots; ++slot) {
    // CBN_SELENDOK comes when the player accepts a row. A list closed by cancelling sends
    // CBN_SELENDCANCEL instead and leaves the model alone.
    if (id == kIdBindingList[slot] && code == CBN_SELENDOK) {
      m.Choose(slot, static_cast<int>(SendDlgItemMessage(page, id, CB_GETCURSEL, 0, 0)));
      RedrawInput(page, m);
      return true;
    }
    if (id == kIdRepeatBox[slot] && code == BN_CLICKED) {
      m.SetRepeat(slot, Checked(page, id));
      return true;
    }
  }
  return false;
}

// Message: the sample is typed out on a timer of the page.
inline constexpr uintptr_t kSampleTimer = 1;
// The samples by page window, made on first use of the function. StartSample adds an entry and
// ForgetPageControls removes it, as the system may give the same handle to a later window.
std::map<HWND, qnSampleText>& Samples() {
  static std::map<HWND, qnSampleText> samples;
  return samples;
}

void StartSample(HWND page, const qnMessagePageModel& m) {
  KillTimer(page, kSampleTimer);
  auto& samples = Samples();
  // emplace leaves an existing entry untouched, so the old sample has to go first for the text to
  // begin anew.
  samples.erase(page);
  qnSampleText& sample =
      samples.emplace(page, qnSampleText(Utf8ToSjisLossy("文章はこのスピードで表示されます。"))).first->second;
  // A tick of 0 ms or less means no typing out: no timer is set and the whole text stands there at
  // once.
  if (m.sample_tick_ms() > 0) {
    SetTimer(page, kSampleTimer, static_cast<uint32_t>(m.sample_tick_ms()));
  } else {
    sample.ShowWhole();
  }
  // The control's text is what the preview is drawn from: DrawPagePreview reads it back with
  // GetDlgItemText. The text must therefore be set before the drawing takes place, and
  // InvalidateRect asks for that drawing.
  SetDlgItemText(page, kIdSampleText, sample.shown());
  InvalidateRect(GetDlgItem(page, kIdSampleText));
}

void RedrawMessage(HWND page, const qnMessagePageModel& m) {
  Track(page, kIdDisplaySpeed, m.display_track());
  // The detailed and the simple form of the page have auto-speed bars with different ids, and the
  // one of the form at hand is set.
  Track(page, m.detailed_page() ? kIdAutoSpeed : kIdAutoSpeedSimple, m.auto_track());
  Check(page, kIdReadInstant, m.values().still != 0);
  Check(page, kIdAutoAfterChoice, m.values().cont != 0);
  Check(page, kIdAutoWaitsVoice, m.values().waitpcm != 0);
  // The simple form is finished here; the controls below are set on the detailed form alone.
  if (!m.detailed_page()) return;
  Check(page, kIdDetailedTiming, m.values().ind != 0);
  SetDlgItemText(page, kIdBaseWaitEdit, m.base_text());
  SetDlgItemText(page, kIdCharWaitEdit, m.char_text());
  Enable(page, kIdAutoSpeed, m.auto_track_enabled());
  for (int32_t id : {kIdBaseWaitEdit, kIdBaseWaitUpDown, kIdCharWaitEdit, kIdCharWaitUpDown})
    Enable(page, id, m.waits_enabled());
}

bool HandleMessage(HWND page, qnMessagePageModel& m, int32_t id, UINT code, HWND control) {
  if (Is(page, kIdDisplaySpeed, control)) {
    m.MoveDisplayTrack(TrackOf(control));
    // The sample starts again from its first character, so the new speed can be seen straight
    // away.
    StartSample(page, m);
    return true;
  }
  // Both forms of the page come through here. A bar that the page lacks has a null handle, which
  // Is never matches.
  if (Is(page, kIdAutoSpeed, control) || Is(page, kIdAutoSpeedSimple, control)) {
    m.MoveAutoTrack(TrackOf(control));
    RedrawMessage(page, m);
    return true;
  }
  if (code == BN_CLICKED && id == kIdDetailedTiming) {
    m.SetDetailedTiming(Checked(page, id));
    // The page is set again because the model decides which of the speed bar and the wait edits
    // are enabled.
    RedrawMessage(page, m);
    return true;
  }
  if (code == BN_CLICKED && (id == kIdReadInstant || id == kIdAutoAfterChoice || id == kIdAutoWaitsVoice)) {
    m.SetFlag(id, Checked(page, id));
    return true;
  }
  if (code == EN_CHANGE && id == kIdBaseWaitEdit) {
    // The wait goes into the model without a redraw, so the edit is not rewritten under the
    // player's cursor while a number is being typed.
    m.TypeBaseWait(GetDlgItemText(page, id));
    return true;
  }
  if (code == EN_CHANGE && id == kIdCharWaitEdit) {
    m.TypeCharWait(GetDlgItemText(page, id));
    return true;
  }
  return false;
}

// Screen effects.
void RedrawEffect(HWND page, const qnEffectPageModel& m) {
  // CheckRadioButton clears the buttons from the first id to the last, so the three ids must form
  // one run. The remainder keeps a stored speed of 3 or more inside the array: 4 % 3 = 1 marks the
  // second button.
  CheckRadioButton(page, kIdEffectSpeed[0], kIdEffectSpeed[2], kIdEffectSpeed[m.values().speed % 3]);
  Check(page, kIdButtonHelp, m.values().help != 0);
  Check(page, kIdAutoCursor, m.values().auto_c != 0);
  Check(page, kIdAutoHide, m.values().auto_cd != 0);
  Check(page, kIdDramatic, m.values().dramatic != 0);
  SetDlgItemText(page, kIdHideSecondsEdit, m.hide_seconds_text());
  SendDlgItemMessage(page, kIdHideSecondsUpDown, UDM_SETPOS32, 0, m.values().auto_cds);
  Enable(page, kIdHideSecondsEdit, m.hide_seconds_enabled());
  Enable(page, kIdHideSecondsUpDown, m.hide_seconds_enabled());
}

bool HandleEffect(HWND page, qnEffectPageModel& m, int32_t id, UINT code) {
  for (int speed = 0; speed < 3; ++speed) {
    if (id == kIdEffectSpeed[speed] && code == BN_CLICKED) {
      m.ChooseSpeed(speed);
      return true;
    }
  }
  if (code == BN_CLICKED && (id == kIdButtonHelp || id == kIdAutoCursor || id == kIdAutoHide || id == kIdDramatic)) {
    m.SetFlag(id, Checked(page, id));
    // A flag can switch the hide-seconds edit and its spin button on or off, which RedrawEffect
    // takes from the model.
    RedrawEffect(page, m);
    return true;
  }
  if (code == EN_CHANGE && id == kIdHideSecondsEdit) {
    const std::string text = GetDlgItemText(page, id);
    m.TypeHideSeconds(text);
    // The edit is rewritten only when the model holds another text than the one typed, so an
    // accepted number keeps its cursor. An empty edit is left alone, which lets the player clear
    // it before typing a new number.
    if (text != m.hide_seconds_text() && !text.empty()) SetDlgItemText(page, id, m.hide_seconds_text());
    return true;
  }
  return false;
}

// Font.
void InitFont(HWND page, const qnFontPageModel& m) {
  // Row n of the combo box must be faces()[n]: ChooseFace is given the row, and DrawPagePreview
  // uses face_row() as an index into faces().
  for (const std::string& face : m.faces())
    SendDlgItemMessage(page, kIdFaceList, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(face.c_str()));
}

void RedrawFont(HWND page, const qnFontPageModel& m) {
  // A face_row() of -1 leaves the box without a selection.
  SendDlgItemMessage(page, kIdFaceList, CB_SETCURSEL, static_cast<WPARAM>(m.face_row()), 0);
  Check(page, kIdBold, m.bold());
  Check(page, kIdProportional, m.proportional());
  Check(page, kIdVariableSpacing, m.variable_spacing());
  Enable(page, kIdVariableSpacing, m.variable_spacing_enabled());
  Check(page, kIdShadow, m.shadow());
  Check(page, kIdOutline, m.outline());
  // The preview is owner-drawn, so a changed face or weight shows only after the control is
  // invalidated.
  InvalidateRect(GetDlgItem(page, kIdFacePreview));
}

bool HandleFont(HWND page, qnFontPageModel& m, int32_t id, UINT code) {
  if (id == kIdFaceList && code == CBN_SELENDOK) {
    m.ChooseFace(static_cast<int>(SendDlgItemMessage(page, id, CB_GETCURSEL, 0, 0)));
    InvalidateRect(GetDlgItem(page, kIdFacePreview));
    return true;
  }
  if (code == BN_CLICKED &&
      (id == kIdBold || id == kIdProportional || id == kIdVariableSpacing || id == kIdShadow || id == kIdOutline)) {
    m.SetFlag(id, Checked(page, id));
    // The variable-spacing box is enabled or disabled by the model, so one flag can affect more
    // than its own box.
    RedrawFont(page, m);
    return true;
  }
  return false;
}

// Window.
void RedrawWindow(HWND page, const qnWindowPageModel& m) {
  for (int i = 0; i < 4; ++i) {
    // The index doubles as the qnColourPart value, so both id arrays must keep the order of that
    // enumeration.
    const auto part = static_cast<qnColourPart>(i);
    Track(page, kIdColourTrack[i], m.track_position(part));
    SetDlgItemText(page, kIdColourValue[i], std::to_string(m.part(part)));
  }
  Check(page, kIdWindowDrag, m.drag());
  Enable(page, kIdWindowDrag, m.drag_enabled());
  Check(page, kIdWindowFrame, m.frame());
  InvalidateRect(GetDlgItem(page, kIdColourPreview));
}

bool HandleWindow(HWND page, qnWindowPageModel& m, int32_t id, UINT code, HWND control) {
  for (int i = 0; i < 4; ++i) {
    if (Is(page, kIdColourTrack[i], control)) {
      m.MoveTrack(static_cast<qnColourPart>(i), TrackOf(control));
      // Moving one bar also changes the number beside it and the colour preview, and RedrawWindow
      // brings both up to date.
      RedrawWindow(page, m);
      return true;
    }
  }
  if (code == BN_CLICKED && id == kIdWindowDrag) {
    m.SetDrag(Checked(page, id));
    return true;
  }
  if (code == BN_CLICKED && id == kIdWindowFrame) {
    m.SetFrame(Checked(page, id));
    return true;
  }
  return false;
}

}  // namespace

// Must run before RedrawPageControls, because a track bar holds a position to the range it has at
// that moment. A colour part of 200 sent to a bar still at its default range of 0 to 100 would end
// at 100. A model of none of these types is left alone.
void InitPageControls(HWND page, qnSettingsPage& model) {
  if (auto* sound = dynamic_cast<qnSoundPageModel*>(&model)) {
    FillLines(page, kIdVoiceGroups, sound->lines());
    for (int i = 0; i < kVolumes; ++i) {
      SendDlgItemMessage(page, kIdVolumeUpDown[i], UDM_SETRANGE32, 0, 100);
      TrackRange(page, kIdVolumeTrack[i], 0, 100, 10);
    }
  } else if (auto* voices = dynamic_cast<qnSystemVoicePageModel*>(&model)) {
    FillLines(page, kIdSystemVoices, voices->lines());
  } else if (auto* input = dynamic_cast<qnInputPageModel*>(&model)) {
    InitInput(page, *input);
  } else if (auto* message = dynamic_cast<qnMessagePageModel*>(&model)) {
    StartSample(page, *message);
    // The speed bars have five positions, 0 to 4. Both auto-speed ids are sent the range,
    // whichever form of the page this is.
    for (int32_t id : {kIdDisplaySpeed, kIdAutoSpeed, kIdAutoSpeedSimple}) TrackRange(page, id, 0, 4, 1);
    SendDlgItemMessage(page, kIdBaseWaitUpDown, UDM_SETRANGE32, 0, 100);
    SendDlgItemMessage(page, kIdCharWaitUpDown, UDM_SETRANGE32, 0, 100);
  } else if (dynamic_cast<qnEffectPageModel*>(&model)) {
    // The lower end is 1, so the spin button cannot bring the seconds down to 0.
    SendDlgItemMessage(page, kIdHideSecondsUpDown, UDM_SETRANGE32, 1, 99);
  } else if (auto* font = dynamic_cast<qnFontPageModel*>(&model)) {
    InitFont(page, *font);
  } else if (dynamic_cast<qnWindowPageModel*>(&model)) {
    for (int32_t id : kIdColourTrack) TrackRange(page, id, 0, 255, 16);
  }
}

void RedrawPageControls(HWND page, qnSettingsPage& model) {
  if (auto* sound = dynamic_cast<qnSoundPageModel*>(&model)) RedrawSound(page, *sound);
  if (auto* voices = dynamic_cast<qnSystemVoicePageModel*>(&model)) RedrawLines(page, kIdSystemVoices, voices->lines());
  if (auto* input = dynamic_cast<qnInputPageModel*>(&model)) RedrawInput(page, *input);
  if (auto* message = dynamic_cast<qnMessagePageModel*>(&model)) RedrawMessage(page, *message);
  if (auto* effect = dynamic_cast<qnEffectPageModel*>(&model)) RedrawEffect(page, *effect);
  if (auto* font = dynamic_cast<qnFontPageModel*>(&model)) RedrawFont(page, *font);
  if (auto* window = dynamic_cast<qnWindowPageModel*>(&model)) RedrawWindow(page, *window);
}

// The handlers that are given the control's window serve the pages with track bars; the others go
// by id and code alone. The first handler whose type matches decides the result.
bool HandlePageControl(HWND page, qnSettingsPage& model, int32_t id, UINT code, HWND control) {
  if (auto* sound = dynamic_cast<qnSoundPageModel*>(&model)) return HandleSound(page, *sound, id, code, control);
  if (auto* voices = dynamic_cast<qnSystemVoicePageModel*>(&model))
    return HandleLines(page, *voices, kIdSystemVoices, id, code);
  if (auto* input = dynamic_cast<qnInputPageModel*>(&model)) return HandleInput(page, *input, id, code);
  if (auto* message = dynamic_cast<qnMessagePageModel*>(&model))
    return HandleMessage(page, *message, id, code, control);
  if (auto* effect = dynamic_cast<qnEffectPageModel*>(&model)) return HandleEffect(page, *effect, id, code);
  if (auto* font = dynamic_cast<qnFontPageModel*>(&model)) return HandleFont(page, *font, id, code);
  if (auto* window = dynamic_cast<qnWindowPageModel*>(&model)) return HandleWindow(page, *window, id, code, control);
  return false;
}

void TickPageTimer(HWND page, uintptr_t timer) {
  auto found = Samples().find(page);
  // A page without a sample, or a timer with another number, changes nothing.
  if (timer != kSampleTimer || found == Samples().end()) return;
  // The timer repeats after each tick until StartSample or ForgetPageControls stops it.
  found->second.Tick();
  SetDlgItemText(page, kIdSampleText, found->second.shown());
  InvalidateRect(GetDlgItem(page, kIdSampleText));
}

// May be called for a page of any kind: erasing a window that has no sample does nothing.
void ForgetPageControls(HWND page) {
  KillTimer(page, kSampleTimer);
  Samples().erase(page);
}

}  // namespace qn
