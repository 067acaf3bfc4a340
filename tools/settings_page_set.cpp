/*
 * Works out the dialog numbers of the pages to show, first page at the head. It only reads the
 * settings, so the set can be asked for again after each change of type.
 */
#include "tools/settings_page_set.h"

#include "tools/settings_page.h"

namespace qn {

int32_t FirstSettingsPage(const qnSettings& settings) {
  return settings.config_b_mode != 0 ? kPageModeChoice : kPageSystemInfo;
}

std::vector<int32_t> SettingsPageSet(const qnSettings& settings) {
  const int32_t first = FirstSettingsPage(settings);
  const bool detailed = first == kPageSystemInfo || settings.config_type == 1;
  struct Row {
    int32_t detailed;
    int32_t simple;  // 0: the simple set has no such page
    int32_t on;
  };
  const Row rows[] = {
      {kPageInput, 0, settings.config_b_key},
      {kPageSound, kPageSoundSimple, settings.config_b_snd},
      {kPageSystemVoice, kPageSystemVoiceSimple, settings.svoice_page},
      {kPageMessage, kPageMessageSimple, settings.config_b_mes},
      {kPageEffect, kPageEffectSimple, settings.config_b_eff},
      {kPageFont, kPageFontSimple, settings.config_b_font},
      {kPageWindow, kPageWindowSimple, settings.config_b_wnd},
  };
  // The first page is in the set even when all the switches below are off.
  std::vector<int32_t> pages{first};
  for (const Row& row : rows) {
    // With config_b_key on, the detailed set gets kPageInput, while the simple set finds 0 in that
    // row and skips it.
    const int32_t page = detailed ? row.detailed : row.simple;
    if (page != 0 && row.on != 0) pages.push_back(page);
  }
  return pages;
}

}  // namespace qn
