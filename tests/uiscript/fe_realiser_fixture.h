// A task link that records every message the realiser sends (with the
// words of the block p2 points at, by message type) and answers from a
// table, for the tests of the realiser; and a game folder with HG-3
// pictures for its picture functions.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "authoring/hg_picture_writer.h"
#include "core/file_manager.h"
#include "graphics/image_codecs.h"
#include "graphics/image_handle.h"
#include "task/effect_blocks.h"
#include "task/image_list_messages.h"
#include "task/input_messages.h"
#include "task/plane_messages.h"
#include "task/scroll_messages.h"
#include "task/slider_messages.h"
#include "task/sound_messages.h"
#include "task/task_numbers.h"
#include "tests/support/table_file_resolver.h"
#include "tests/support/temp_dir.h"
#include "tests/support/wire_message.h"
#include "tests/support/working_folder.h"
#include "tests/uiscript/fe_objects_fixture.h"
#include "uiscript/fe_picture_files.h"
#include "uiscript/fe_realiser.h"

namespace qvrtest {

// The pixel at (x, y) of a 32-bit picture as 0xAARRGGBB.
inline uint32_t PixelOf(const qnImageHandle& picture, int32_t x, int32_t y) {
  const uint8_t* p = picture.GetPixelAddress(x, y);
  return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

// One message as sent: the block p2 points at is copied out as words
// (floats as they stand, texts as text) for the types that carry one.
struct FeSent {
  int32_t target;
  qnTaskMessageType type;
  intptr_t p1;
  intptr_t p3;
  std::vector<double> words;  // the block's numbers
  std::string text;           // a name or path the message carries
  intptr_t p2;                // the value itself, for messages that pass one
};

class FeRecordingLink : public qnFETaskLink {
 public:
  intptr_t Send(int32_t target, qnTaskMessageType type, intptr_t p1, intptr_t p2, intptr_t p3, intptr_t* out) override {
    FeSent sent{target, type, p1, p3, Words(type, p2), Text(type, p2), p2};
    messages.push_back(sent);
    intptr_t answer = 0;
    if (type == kImageListMsgGetCanvas && p2) {
      if (canvas) canvas->AddRef();
      *reinterpret_cast<qnImageHandle**>(p2) = canvas;
    } else if (auto it = answers.find(type); it != answers.end()) {
      answer = it->second(sent);
    }
    if (out) *out = answer;
    return 0;
  }
  int32_t CreateChild(int32_t type, const char* name) override {
    created.push_back({type, name});
    return refuse_children ? 0 : next_child++;
  }
  int32_t FrameTime() const override { return frame_time; }

  // The messages of one type, or all messages to one target.
  std::vector<FeSent> OfType(TestMessage type) const {
    std::vector<FeSent> out;
    for (const FeSent& m : messages)
      if (m.type == type.message()) out.push_back(m);
    return out;
  }
  std::vector<qnTaskMessageType> Types() const {
    std::vector<qnTaskMessageType> out;
    for (const FeSent& m : messages) out.push_back(m.type);
    return out;
  }

  std::vector<FeSent> messages;
  std::vector<std::pair<int32_t, std::string>> created;
  std::map<TestMessage, std::function<intptr_t(const FeSent&)>> answers;
  qnImageHandle* canvas = nullptr;  // what 246 hands out (one use for the realiser)
  int32_t next_child = 100;
  bool refuse_children = false;
  int32_t frame_time = 50;

 private:
  template <typename T>
  static std::vector<double> Ints(intptr_t p2, size_t count) {
    std::vector<double> out;
    const T* values = reinterpret_cast<const T*>(p2);
    for (size_t i = 0; i < count; ++i) out.push_back(static_cast<double>(values[i]));
    return out;
  }
  static std::vector<double> Words(qnTaskMessageType type, intptr_t p2) {
    if (!p2) return {};
    switch (type) {
      case kPlaneMsgImageRect:
      case kPlaneMsgSolidRect: {
        const auto* g = reinterpret_cast<const qnPlaneGeometry*>(p2);
        return {g->x, g->y, g->z, g->width, g->height, double(g->layer_a), double(g->layer_b), double(g->argb)};
      }
      case kPlaneMsgTranslation:
      case kPlaneMsgScale: return Ints<float>(p2, 4);
      case kPlaneMsgOrigin: return Ints<float>(p2, 3);
      case kPlaneMsgMatrix: return Ints<float>(p2, 16);
      case kScrollMsgRange: return Ints<int32_t>(p2, 3);
      case kSliderMsgRange: return Ints<int32_t>(p2, 2);
      case kImageListMsgLayerClip:
      case kInputMsgSetReceiverRect: return Ints<int32_t>(p2, 4);
      case kPlaneMsgRegisterButton: return Ints<int32_t>(p2, 6);
      case kScrollMsgSetup: {
        const auto* s = reinterpret_cast<const qnScrollSetup*>(p2);
        return {double(s->orientation), double(s->image_list), double(s->layer_x),    double(s->layer_y),
                double(s->screen_x),    double(s->screen_y),   double(s->layer_base), double(s->depth)};
      }
      case kSliderMsgSetup:
      case kSliderMsgOrientation: {
        const auto* s = reinterpret_cast<const qnSliderSetup*>(p2);
        return {double(s->image_list), double(s->layer),    double(s->track[0]), double(s->track[1]),
                double(s->track[2]),   double(s->track[3]), double(s->knob_dx),  double(s->knob_dy)};
      }
      case kImageListMsgSetLayer: {
        const auto* b = reinterpret_cast<const qnImageListLayerBlock*>(p2);
        return {b->image ? 1.0 : 0.0, b->frames ? 1.0 : 0.0, double(b->x),      double(b->y),
                double(b->alpha),     double(b->spare),      double(b->visible)};
      }
      case kImageListMsgSetTransformed: {
        const auto* b = reinterpret_cast<const qnImageListTransformBlock*>(p2);
        return {b->image ? 1.0 : 0.0, b->pivot_x, b->pivot_y,       b->origin_x,       b->origin_y, b->angle,
                b->scale_x,           b->scale_y, double(b->alpha), double(b->visible)};
      }
      case kTaskMsgEff2DFadeSetup: return Ints<int32_t>(p2, sizeof(qnFadeBlock) / 4);
      case kTaskMsgEff2DWipeSetup: return Ints<int32_t>(p2, sizeof(qnWipeBlock) / 4);
      case kTaskMsgEff2DWipeAlphaSetup: return Ints<int32_t>(p2, sizeof(qnWipeAlphaBlock) / 4);
      default: return {};
    }
  }
  static std::string Text(qnTaskMessageType type, intptr_t p2) {
    if (!p2) return {};
    switch (type) {
      case kSoundMsgLoadStream:
      case kSoundMsgGroupLoadStream:
      case kSoundMsgKindOfName:
      case kImageListMsgLoadAnm: return reinterpret_cast<const char*>(p2);
      case kScrollMsgSetup: return reinterpret_cast<const qnScrollSetup*>(p2)->file;
      case kSliderMsgSetup: return reinterpret_cast<const qnSliderSetup*>(p2)->file;
      default: return {};
    }
  }
};

// A w x h HG-3 picture of one colour (B, G, R, A bytes of bgra) at an offset
// on its canvas, with a base point.
inline std::string FePicture(uint32_t w, uint32_t h, uint32_t bgra, uint32_t offset_x = 0, uint32_t offset_y = 0,
                             int32_t base_x = 0, int32_t base_y = 0) {
  std::vector<uint8_t> pixels(uint64_t(w) * h * 4);
  for (uint64_t i = 0; i < pixels.size(); i += 4)
    for (int c = 0; c < 4; ++c) pixels[i + c] = uint8_t(bgra >> (8 * c));
  qvrauthor::Hg3Frame frame{0,
                            {qvrauthor::Hg3StdInfo(w, h, 32, offset_x, offset_y, 0, 0, 0, base_x, base_y),
                             qvrauthor::Hg3Stripe(0, 0, h, pixels, w, h, 4)}};
  const std::vector<uint8_t> bytes = qvrauthor::WriteHg3({frame});
  return std::string(bytes.begin(), bytes.end());
}

// A UI script with a realiser on a recording link, in a game folder of its
// own whose files every category names by their path.
class FeRealiserTest : public FeObjectScript {
 protected:
  void SetUp() override {
    FeObjectScript::SetUp();
    RegisterPictureCodecs();
    game_ = dir_.Join("game");
    game_folder_.Enter(game_);
    qn::SetScriptResourceResolver(Resolve);
    realiser_.SetImageList(7, {0, 0, 800, 600});
    realiser_.SetSoundTask(8);
    realiser_.SetInputTask(9);
  }
  void TearDown() override {
    FeObjectScript::TearDown();
    game_folder_.Leave();
  }
  // Motions resolve as "mot/<name>.mot"; every other category keeps the
  // name, so a test names its files by their path in the game folder.
  static int32_t Resolve(const char* name, const char* category, char* destination, size_t capacity) {
    if (std::strcmp(category, "mot") == 0) return FeObjectScript::Resolve(name, category, destination, capacity);
    return ResolveTableFilesForTests(name, category, destination, capacity);
  }
  void Update() {
    realiser_.RealiseNewObjects();
    realiser_.RealiseChanged();
  }

  TempDir dir_;
  std::string game_;
  qnFileManager manager_;
  FeRecordingLink link_;
  qnFEPictureFiles pictures_;
  qnFERealiser realiser_{context_, link_, &pictures_};

 private:
  WorkingFolder game_folder_;
};

}  // namespace qvrtest
