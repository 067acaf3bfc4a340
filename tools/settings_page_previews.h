// The owner-drawn previews of the settings pages: the message window's
// colour with its opacity (window page), the chosen face (font page) and the
// sample text in the settings' font (message page). The page's procedure
// passes each WM_DRAWITEM here.
#pragma once

#include <cstdint>

#include "core/settings.h"
#include "platform/ui/owner_draw.h"
#include "tools/settings_page.h"

// Preview heights of the faces (pixels, cell height as the font holder takes it).
inline constexpr int32_t kSamplePreviewHeight = 24;

namespace qn {
// Fills the record's drawing for the page's control; false when the page has
// no preview there. `working` is the sheet's working copy (its font).
bool DrawPagePreview(pf::HWND page, const qnSettingsPage& model, const qnSettings& working,
                     const pf::DRAWITEMSTRUCT& item);
// The page is destroyed: its font holder goes.
void ForgetPagePreviews(pf::HWND page);
}  // namespace qn
