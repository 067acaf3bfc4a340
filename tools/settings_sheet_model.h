// The settings sheet without pixels: the page set, pages made when first
// shown, and the notification order of OK and Apply. The view draws it and
// forwards the player's clicks; tests drive it directly.
//
//   tab switch  the current page stores into the working copy
//   OK / Apply  the current page stores, then every made page in page order
//               hears "apply"; the first that sees the changed flag runs the
//               apply, which clears the flag, so one round applies once
//   any edit    sets the changed flag (and enables Apply)
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "tools/settings_page.h"

class qnSettingsSheetModel {
 public:
  using PageFactory = std::function<std::unique_ptr<qnSettingsPage>(int32_t id)>;
  // `working` is the sheet's copy of the settings, `loaded` the authors'
  // values for "初期値に戻す"; `apply` copies the working copy over the live
  // settings (and whatever follows from that).
  qnSettingsSheetModel(qnSettings& working, const qnSettings& loaded, PageFactory factory, std::function<void()> apply);

  const std::vector<int32_t>& pages() const { return pages_; }
  size_t current() const { return current_; }
  // The page at `index`, made (and loaded) when first shown; null for an index
  // outside the set.
  qnSettingsPage* Show(size_t index);
  qnSettingsPage* made(int32_t id) const;
  template <typename T>
  T* page(int32_t id) const {
    return dynamic_cast<T*>(made(id));
  }

  // Every edit on any page.
  void Changed() { changed_ = true; }
  bool changed() const { return changed_; }
  bool apply_enabled() const { return changed_; }
  int applies() const { return applies_; }

  // The first page's type choice: stored, then every page after the first is
  // dropped and the set built anew (edits already stored stay in the copy).
  void ChooseType(int32_t type);
  // "初期値に戻す" on the current page.
  void ResetCurrentPage();

  void Apply();  // the Apply button
  void Ok();     // the OK button; the sheet is then closed
  void Cancel() {}

  // What the pages heard, in order ("kill 1048", "apply 1053", "run-apply").
  const std::vector<std::string>& log() const { return log_; }
  qnSettings& working() { return working_; }

 private:
  void RoundOfApply();
  void Rebuild();

  qnSettings& working_;
  const qnSettings& loaded_;
  PageFactory factory_;
  std::function<void()> apply_;
  std::vector<int32_t> pages_;
  std::vector<std::unique_ptr<qnSettingsPage>> made_;  // by index, null until shown
  size_t current_ = 0;
  bool changed_ = false;
  int applies_ = 0;
  std::vector<std::string> log_;
};
