// The window pages: the message window's colour and opacity (upside-down
// track bars 0-255), dragging, the frame.
#pragma once

#include <cstdint>

#include "tools/settings_page.h"

enum class qnColourPart { kRed, kGreen, kBlue, kOpacity };
inline constexpr int32_t kIdColourTrack[4] = {1120, 1122, 1124, 1126};
inline constexpr int32_t kIdColourValue[4] = {1121, 1123, 1125, 1127};
inline constexpr int32_t kIdColourPreview = 1128;
inline constexpr int32_t kIdWindowDrag = 1129;
inline constexpr int32_t kIdWindowFrame = 1130;

class qnWindowPageModel : public qnSettingsPage {
 public:
  explicit qnWindowPageModel(int32_t id) : qnSettingsPage(id) {}
  void Load(const qnSettings& from) override;
  void Store(qnSettings& to) const override;
  // The stored colour: bytes blue, green, red, opacity from the lowest up.
  uint32_t colour() const { return colour_; }
  int part(qnColourPart p) const;
  int track_position(qnColourPart p) const { return 255 - part(p); }
  void MoveTrack(qnColourPart p, int position);
  // Dragging can be chosen only where the authors allow it.
  bool drag_enabled() const { return drag_allowed_; }
  bool drag() const { return drag_; }
  void SetDrag(bool on) { drag_ = drag_allowed_ && on; }
  bool frame() const { return frame_; }
  void SetFrame(bool on) { frame_ = on; }

 private:
  static int Shift(qnColourPart p);
  uint32_t colour_ = 0;
  bool drag_allowed_ = false;
  bool drag_ = false;
  bool frame_ = false;
};
