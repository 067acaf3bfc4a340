// The image-list task (type 15): composes any number of layered pictures in
// software into one canvas (qnImageList) and uploads the changed parts into
// the screen's texture tiles, where a full-screen child plane, the "base
// plane", shows them. Scripts drive it through messages 241 to 264
// (task/image_list_messages.h); every frame it steps the layers'
// animations and composes what changed.
#pragma once

#include <cstdint>
#include <memory>

#include "graphics/image_list.h"
#include "task/task_base.h"

class qnScreen;
class qnTaskSettings;
struct qnImageHandle;

class qnTaskImageList : public qnTaskBase {
 public:
  // ANM files larger than this are not read: a program is a few commands.
  static constexpr int32_t kMaxAnmFileBytes = 1 << 24;

  qnTaskImageList(uint32_t frame_rate, int32_t id, const char* name, qnScreen* screen, qnTaskSettings* settings);
  ~qnTaskImageList() override;

  // The children's pass, then the layers' animations and a composition.
  int Animate(int32_t frame_time) override;
  intptr_t HandleMessage(int32_t sender, qnTaskMessageType type, intptr_t p1, intptr_t p2, intptr_t p3,
                         intptr_t* out) override;

  qnImageList* list() const { return list_.get(); }
  int32_t base_plane_id() const { return base_plane_id_; }
  int32_t show() const { return show_; }
  int32_t full_upload() const { return full_upload_; }
  int32_t enabled() const { return enabled_; }
  int32_t capture_active() const { return capture_active_; }
  int32_t offset_x() const { return offset_x_; }
  int32_t offset_y() const { return offset_y_; }
  // Where compositions go; the screen's tiles unless a test puts a recorder there.
  void set_upload_target(qnCanvasUploadTarget* target) { upload_ = target; }

 private:
  class ScreenUpload : public qnCanvasUploadTarget {
   public:
    explicit ScreenUpload(qnScreen* screen) : screen_(screen) {}
    void UploadCanvas(const qnImageHandle* canvas, int32_t x, int32_t y, int32_t w, int32_t h, int32_t dest_x,
                      int32_t dest_y) override;

   private:
    qnScreen* screen_;
  };

  void CreateList(int32_t width, int32_t height);
  void CreateBasePlane();
  void SetBasePlaneVisible(int32_t visible);
  void SetLayerFromBlock(qnTaskMessageType type, int32_t id, const struct qnImageListLayerBlock* block);
  void SetTransformedFromBlock(int32_t id, const struct qnImageListTransformBlock* block);
  void LoadAnm(int32_t id, const char* name);
  void Capture(const struct qnRect* rect, const qnImageHandle* source);
  void ShowCapture();
  // Composes into the canvas, uploading when shown.
  void ComposeNow();
  // Handles the messages that need a list; false when the type is not one of them.
  bool HandleListMessage(qnTaskMessageType type, intptr_t p1, intptr_t p2, intptr_t* out);

  qnScreen* screen_;
  qnTaskSettings* settings_;
  std::unique_ptr<qnImageList> list_;
  int32_t offset_x_ = 0, offset_y_ = 0;
  int32_t show_ = 1;
  int32_t full_upload_ = 0;
  qnImageHandle* capture_ = nullptr;
  int32_t capture_active_ = 0;
  int32_t base_plane_id_ = 0;
  int32_t enabled_ = 1;
  ScreenUpload screen_upload_;
  qnCanvasUploadTarget* upload_;
};

// Registers type 15.
void RegisterImageListTaskType(class qnTaskFactory& factory);
