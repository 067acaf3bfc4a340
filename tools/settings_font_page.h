// The font pages: the face of the message text and its decoration.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "tools/settings_page.h"

inline constexpr int32_t kIdFaceList = 1108;
inline constexpr int32_t kIdFacePreview = 1112;
inline constexpr int32_t kIdBold = 1110;
inline constexpr int32_t kIdProportional = 1300;
inline constexpr int32_t kIdVariableSpacing = 1306;
inline constexpr int32_t kIdShadow = 1116;
inline constexpr int32_t kIdOutline = 1118;
inline constexpr int32_t kFacePreviewHeight = 32;

class qnFontPageModel : public qnSettingsPage {
 public:
  // The faces of the Japanese character set (Shift-JIS names), proportional
  // ones only when asked for.
  using FaceLister = std::function<std::vector<std::string>(bool proportional_allowed)>;
  qnFontPageModel(int32_t id, FaceLister faces) : qnSettingsPage(id), faces_(std::move(faces)) {}
  void Load(const qnSettings& from) override;
  void Store(qnSettings& to) const override;
  // Face, shadow and outline come back from the authors' values; bold,
  // proportional and variable spacing are cleared.
  void Reset(const qnSettings& loaded) override;

  const std::vector<std::string>& faces() const { return list_; }
  int face_row() const { return face_row_; }
  void ChooseFace(int row);
  void SetFlag(int32_t id, bool on);
  bool bold() const { return bold_; }
  bool proportional() const { return proportional_; }
  bool variable_spacing() const { return variable_; }
  bool variable_spacing_enabled() const { return variable_enabled_; }
  bool shadow() const { return shadow_; }
  bool outline() const { return outline_; }
  int preview_weight() const { return bold_ ? 700 : 400; }

 private:
  void SelectFace(const char* stored, size_t size);

  FaceLister faces_;
  std::vector<std::string> list_;
  int face_row_ = -1;
  bool bold_ = false;
  bool proportional_ = false;
  bool variable_ = false;
  bool variable_enabled_ = false;
  bool shadow_ = false;
  bool outline_ = false;
};
