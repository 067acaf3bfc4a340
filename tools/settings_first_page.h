// The sheet's first page: "モード変更" (simple or detailed pages, and the
// system information) or "システム情報" (the information alone).
#pragma once

#include <vector>

#include "tools/settings_page.h"
#include "tools/system_info_rows.h"

inline constexpr int32_t kIdInfoList = 1133;
inline constexpr int32_t kIdSaveInfo = 1137;

class qnFirstPageModel : public qnSettingsPage {
 public:
  qnFirstPageModel(int32_t id, std::vector<qnSystemInfoRow> rows) : qnSettingsPage(id), rows_(std::move(rows)) {}
  void Load(const qnSettings& from) override { type_ = from.config_type; }
  void Store(qnSettings&) const override {}  // the type goes in as it is chosen
  bool has_type_choice() const { return id() == kPageModeChoice; }
  int type() const { return type_; }
  void set_type(int type) { type_ = type; }
  const std::vector<qnSystemInfoRow>& rows() const { return rows_; }

 private:
  int type_ = 0;
  std::vector<qnSystemInfoRow> rows_;
};
