// The string plane task 2 (type 45): the message window. It owns a text
// plane that lays out a page of text (markup, ruby, kinsoku line breaking,
// outline and shadow) into a 32-bit page image, reveals it character by
// character over the frames, and copies the changed parts of the page into
// the screen's texture tiles at the task's position, where its own image
// plane shows them. Scripts drive it with messages 350 to 360; every other
// message is the image plane task's.
#pragma once

#include <cstdint>
#include <memory>

#include "task/simple_plane_task.h"
#include "task/string_plane2_messages.h"

class qnTextPlane;
class qnTaskSettings;
struct qnSettings;
struct qnSharedBufferRef;

// The setup a message window starts from: page 800 x 600, 24-pixel text,
// 10-pixel ruby, markup applied, kinsoku on, no reveal delay, and the face,
// weight, shadow, outline and cell mode the player chose in the font
// settings (built-in defaults when `settings` is null).
void FillDefaultTextPlaneSetup(qnTextPlaneSetup* setup, const qnSettings* settings);

class qnTaskStringPlane2 : public qnTaskSimplePlane {
 public:
  // `settings` (may be null) gives the font settings of message 350.
  qnTaskStringPlane2(uint32_t frame_rate, int32_t id, const char* name, qnScreen* screen,
                     const qnTaskSettings* settings);
  ~qnTaskStringPlane2() override;

  int Update(int32_t frame_time, uint32_t frame_arg) override;
  intptr_t HandleMessage(int32_t sender, qnTaskMessageType type, intptr_t p1, intptr_t p2, intptr_t p3,
                         intptr_t* out) override;

  qnTextPlane* text_plane() const { return text_.get(); }
  const qnTextPlaneSetup& setup() const { return setup_; }
  bool revealing() const { return revealing_; }
  uint32_t reveal_clock() const { return reveal_clock_; }
  int32_t message_limit() const { return message_limit_; }

 private:
  void Setup(const qnTextPlaneSetup* block);
  void Restyle(const qnTextPlaneSetup* block);
  void ClearText();
  void ShowAll();
  void TakeImageFile(qnSharedBufferRef* holder);
  void AddImageGlyph(uint16_t code, uint32_t frame_id);
  // Shows or hides the plane as the screen has it and draws what is due.
  void Refresh();
  // Copies the page's changed area into the tiles and empties it.
  void PushChanges();
  // Empties the page image and copies the whole of it into the tiles.
  void Redraw();
  // Copies a part of the page image into the tiles at the task's position.
  void Upload(int32_t left, int32_t top, int32_t right, int32_t bottom);

  const qnTaskSettings* settings_;
  std::unique_ptr<qnTextPlane> text_;
  // The holder the text plane's renderer keeps (the renderer owns the hold).
  qnSharedBufferRef* image_file_ = nullptr;
  qnTextPlaneSetup setup_ = {};
  bool revealing_ = false;
  uint32_t reveal_clock_ = 0;  // sixtieths of a second since the reveal started
  int32_t last_frame_time_ = 0;
  int32_t message_limit_ = 0;  // message marks the reveal may pass; -1 for all
};

// Registers type 45.
void RegisterStringPlane2TaskType(class qnTaskFactory& factory);
