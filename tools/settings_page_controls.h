// The controls of the settings pages and their models: a page's controls are
// set from its model, and a player's change of a control goes into the model.
#pragma once

#include <cstdint>

#include "platform/ui/ui_types.h"
#include "tools/settings_page.h"

namespace qn {
// Ranges, lists and ticks, once when the page is made.
void InitPageControls(pf::HWND page, qnSettingsPage& model);
// Every control from the model.
void RedrawPageControls(pf::HWND page, qnSettingsPage& model);
// A control told of a change (WM_COMMAND id and code, or the track bar of a
// WM_HSCROLL with id -1); true when the model changed.
bool HandlePageControl(pf::HWND page, qnSettingsPage& model, int32_t id, pf::UINT code, pf::HWND control);
// A timer of the page ran out (the message page's sample types on).
void TickPageTimer(pf::HWND page, uintptr_t timer);
// The page is destroyed.
void ForgetPageControls(pf::HWND page);
}  // namespace qn
