/*
 * Pages are made by the factory when first shown, loaded from the shared working copy, and stored
 * back into it when the player leaves them or presses OK or Apply. pages_ and made_ run in
 * parallel by index, a null slot marking a page not made. The constructor must build the set
 * before it shows page 0; a later change of type rebuilds the set behind the first page.
 */
#include "tools/settings_sheet_model.h"

#include "tools/settings_page_set.h"

qnSettingsSheetModel::qnSettingsSheetModel(qnSettings& working, const qnSettings& loaded, PageFactory factory,
                                           std::function<void()> apply)
    : working_(working), loaded_(loaded), factory_(std::move(factory)), apply_(std::move(apply)) {
  Rebuild();
  Show(0);
}

void qnSettingsSheetModel::Rebuild() {
  // The first page stays as it is; the others go and come back by the switches.
  const std::vector<int32_t> set = qn::SettingsPageSet(working_);
  // Taken out before clear() so the first page survives the rebuild. On the constructor's call
  // made_ is empty, so slot 0 stays null until Show(0) fills it.
  std::unique_ptr<qnSettingsPage> first = made_.empty() ? nullptr : std::move(made_[0]);
  pages_ = set;
  made_.clear();
  made_.resize(pages_.size());
  made_[0] = std::move(first);
  if (current_ >= pages_.size()) current_ = 0;
}

qnSettingsPage* qnSettingsSheetModel::made(int32_t id) const {
  for (size_t i = 0; i < pages_.size(); ++i)
    if (pages_[i] == id) return made_[i].get();
  return nullptr;
}

qnSettingsPage* qnSettingsSheetModel::Show(size_t index) {
  if (index >= pages_.size()) return nullptr;
  if (index != current_ && made_[current_]) {
    log_.push_back("kill " + std::to_string(pages_[current_]));
    made_[current_]->Store(working_);
  }
  current_ = index;
  if (!made_[index]) {
    made_[index] = factory_(pages_[index]);
    if (made_[index]) made_[index]->Load(working_);
  }
  return made_[index].get();
}

void qnSettingsSheetModel::ChooseType(int32_t type) {
  if (working_.config_type == type) return;
  working_.config_type = type;
  // The type is already written here, since Rebuild derives the page set from working_.
  Changed();
  Rebuild();
}

void qnSettingsSheetModel::ResetCurrentPage() {
  if (!made_[current_]) return;
  made_[current_]->Reset(loaded_);
  Changed();
}

void qnSettingsSheetModel::RoundOfApply() {
  if (made_[current_]) {
    log_.push_back("kill " + std::to_string(pages_[current_]));
    made_[current_]->Store(working_);
  }
  for (size_t i = 0; i < pages_.size(); ++i) {
    if (!made_[i]) continue;
    log_.push_back("apply " + std::to_string(pages_[i]));
    if (!changed_) continue;
    log_.push_back("run-apply");
    if (apply_) apply_();
    ++applies_;
    changed_ = false;
  }
}

void qnSettingsSheetModel::Apply() { RoundOfApply(); }
void qnSettingsSheetModel::Ok() { RoundOfApply(); }
