// The string plane task (type 8): the message-window text. It keeps the
// character records of a qnStringPlaneText, draws each character with one of
// two glyph renderers onto a fixed-size text image, reveals the characters
// over frames (or at once), stops at message marks until told to go on, and
// copies the changed parts of the text image into the screen's texture tiles
// under its own textured plane. Plane placement and visibility are the image
// plane task's, which this class derives from.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "task/simple_plane_task.h"
#include "task/string_plane_messages.h"
#include "task/string_plane_text.h"

class qnGlyphRenderer;
class qnTaskSettings;
struct qnImageHandle;

class qnTaskStringPlane : public qnTaskSimplePlane {
 public:
  static constexpr int32_t kRendererSide = 64;
  static constexpr uint32_t kInitialShadowColour = 0xFF000000u;

  qnTaskStringPlane(uint32_t frame_rate, int32_t id, const char* name, qnScreen* screen,
                    const qnTaskSettings* settings);
  ~qnTaskStringPlane() override;

  int Update(int32_t frame_time, uint32_t frame_arg) override;
  intptr_t HandleMessage(int32_t sender, qnTaskMessageType type, intptr_t p1, intptr_t p2, intptr_t p3,
                         intptr_t* out) override;

  const qnStringPlaneText& text() const { return text_; }
  qnImageHandle* text_image() const { return image_; }
  bool revealing() const { return revealing_; }
  int32_t reveal_index() const { return reveal_index_; }
  int32_t message_count() const { return message_count_; }
  bool shadow() const { return shadow_; }
  bool outline() const { return outline_; }
  qnGlyphRenderer* main_renderer() const { return main_renderer_.get(); }
  qnGlyphRenderer* ruby_renderer() const { return ruby_renderer_; }

 private:
  struct ChangedRect {
    int64_t left, top, right, bottom;
  };

  // Message 85: a judged block gives records, a text image, renderers and
  // the plane; a block the plane cannot use changes nothing.
  void Setup(const void* block);
  void MakeRenderers();
  // 700 with the bold font setting, else 400.
  int32_t FontWeight() const;
  void ReleaseTextImage();
  void ClearText();

  // Draws every record from `from` to below min(limit, count) not drawn yet
  // (limit -1: all); 0 without records, image or renderers.
  int DrawGlyphs(int32_t limit, int32_t from = 0);
  // Copies what was drawn into the screen tiles (with attach set).
  void PushChanges();
  void UploadRect(int64_t left, int64_t top, int64_t right, int64_t bottom);
  void UploadWholeImage();
  // Clears the drawn flags and the image (pushing the blank image).
  void ClearImage();
  // Clears the drawn flags and the image's pixels; the tiles keep theirs.
  void EraseDrawn();
  // Shows, hides or starts the reveal by the plane's visibility.
  void Refresh();
  void ChangeFace(const char* face, int32_t mode);
  void SetEffects(int32_t mode);
  // The reveal walk from the reveal index: stops at a record not yet due
  // (unless `ignore_times`) or at a mark that ends the allowed messages.
  void RevealWalk(uint32_t now, bool ignore_times);

  const qnTaskSettings* settings_;
  qnStringPlaneText text_;
  qnImageHandle* image_ = nullptr;
  // The script handle id of the text image, given out on request (message
  // 103); the handle table holds one use of the image while the id lives.
  uint32_t image_id_ = 0;
  std::unique_ptr<qnGlyphRenderer> main_renderer_;
  std::unique_ptr<qnGlyphRenderer> own_ruby_renderer_;
  qnGlyphRenderer* ruby_renderer_ = nullptr;  // the main one unless a ruby face is set
  int32_t reveal_index_ = 0;
  bool revealing_ = false;
  std::vector<ChangedRect> rects_;
  int32_t message_count_ = 0;  // marks that may still be passed; -1: all
  bool shadow_ = false;
  bool outline_ = false;
  uint32_t shadow_colour_ = kInitialShadowColour;
};

// Registers type 8.
void RegisterStringPlaneTaskType(class qnTaskFactory& factory);
