/*
 * Makes the model that belongs to a settings page's dialog number and lists the font faces the
 * font page can offer. The models start without settings; the caller loads them.
 */
#include "tools/settings_pages.h"

#include "graphics/font_face_list.h"
#include "tools/settings_effect_page.h"
#include "tools/settings_first_page.h"
#include "tools/settings_input_page.h"
#include "tools/settings_message_page.h"
#include "tools/settings_sound_page.h"
#include "tools/settings_window_page.h"

namespace qn {

std::unique_ptr<qnSettingsPage> MakeSettingsPage(int32_t id, const qnSettingsPageSources& sources) {
  switch (id) {
    case kPageModeChoice:
    case kPageSystemInfo: return std::make_unique<qnFirstPageModel>(id, sources.info_rows);
    case kPageInput: return std::make_unique<qnInputPageModel>();
    case kPageSound:
    // Both forms of a page share one model class, and the id handed over tells them apart.
    case kPageSoundSimple: return std::make_unique<qnSoundPageModel>(id);
    case kPageSystemVoice:
    case kPageSystemVoiceSimple: return std::make_unique<qnSystemVoicePageModel>(id);
    case kPageMessage:
    case kPageMessageSimple: return std::make_unique<qnMessagePageModel>(id);
    case kPageEffect:
    case kPageEffectSimple: return std::make_unique<qnEffectPageModel>(id);
    case kPageFont:
    // The model gets the function that lists the faces, not a finished list.
    case kPageFontSimple: return std::make_unique<qnFontPageModel>(id, sources.faces);
    case kPageWindow:
    case kPageWindowSimple: return std::make_unique<qnWindowPageModel>(id);
    default: return nullptr;
  }
}

std::vector<std::string> InstalledFontFaces(bool proportional_allowed) {
  qnFontFaceList list;
  qnFontFaceList::Enumerate(proportional_allowed ? 1 : 0, &list, nullptr);
  std::vector<std::string> faces;
  // One byte more than a slot leaves room for an ending null.
  char name[kFaceListSlotBytes + 1] = {};
  for (int i = 0; i < list.count; ++i)
    if (list.GetName(i, name)) faces.emplace_back(name);
  // The names are already copied into strings, so the list can go.
  list.Release();
  return faces;
}

}  // namespace qn
