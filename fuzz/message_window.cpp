// The message window driven by whatever a script can hand it: a setup block
// of any content, then text with markup, message marks and limits, image
// glyph codes, restyles, show and hide, and frames, in any order. The task
// must never fault, and the screen it copies into must stay whole. Only the
// page size is kept small, so that each input stays fast.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

#include "graphics/screen.h"
#include "task/plane_messages.h"
#include "task/string_plane2_messages.h"
#include "task/string_plane2_task.h"
#include "tests/graphics/software_screen.h"

namespace {

constexpr int kScreenW = 320, kScreenH = 240;

// A page of 1 to 256 pixels a side, whatever the block said.
void KeepPageSmall(qnTextPlaneSetup* block) {
  block->size = qnTextPlaneSetup::kSize;
  block->style.page_width = 1 + static_cast<int32_t>(static_cast<uint32_t>(block->style.page_width) % 256);
  block->style.page_height = 1 + static_cast<int32_t>(static_cast<uint32_t>(block->style.page_height) % 256);
}

class WindowInputReader {
 public:
  WindowInputReader(const uint8_t* data, size_t size) : data_(data), size_(size) {}
  bool More() const { return pos_ < size_; }
  uint8_t Byte() { return pos_ < size_ ? data_[pos_++] : 0; }
  std::string Text() {
    const size_t n = Byte();
    std::string text;
    while (text.size() < n && More()) text.push_back(static_cast<char>(Byte()));
    return text;  // a NUL inside ends the text early, as in script memory
  }

 private:
  const uint8_t* data_;
  size_t size_;
  size_t pos_ = 0;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static auto* stage = new qvrtest::SoftwareScreen(kScreenW, kScreenH);
  if (size < sizeof(qnTextPlaneSetup)) return 0;
  qnTextPlaneSetup block;
  std::memcpy(&block, data, sizeof block);
  KeepPageSmall(&block);
  WindowInputReader in(data + sizeof block, size - sizeof block);

  qnTaskStringPlane2 task(60, 7, "fuzz", stage->screen.get(), nullptr);
  intptr_t out = 0;
  auto send = [&](qnTaskMessageType type, intptr_t p1, intptr_t p2) { task.HandleMessage(0, type, p1, p2, 0, &out); };
  send(kStringPlane2MsgSetup, 0, TaskParam(&block));
  int32_t frame = 0;
  for (int steps = 0; in.More() && steps < 64; ++steps) {
    switch (in.Byte() % 11) {
      case 0: {
        const std::string text = in.Text();
        send(kStringPlane2MsgAppendText, 0, TaskParam(text.c_str()));
        break;
      }
      case 1: send(kStringPlane2MsgMessageMark, 0, 0); break;
      case 2: send(kStringPlane2MsgMessageLimit, 0, static_cast<int8_t>(in.Byte())); break;
      case 3: send(kPlaneMsgVisible, 0, in.Byte() & 1); break;
      case 4: send(kPlaneMsgParentVisible, 0, in.Byte() & 1); break;
      case 5: send(kStringPlane2MsgShowAll, 0, 0); break;
      case 6: send(kStringPlane2MsgClearText, 0, 0); break;
      case 7:
        frame += in.Byte();
        task.Update(frame, 0);
        break;
      case 8: {
        const uint8_t lead = in.Byte();
        const uint16_t code = static_cast<uint16_t>(lead << 8 | in.Byte());
        send(kStringPlane2MsgImageGlyph, code, in.Byte());
        break;
      }
      case 9: {
        // One byte of the block changed, then the block taken again.
        const size_t at = in.Byte() % sizeof block;
        reinterpret_cast<uint8_t*>(&block)[at] ^= in.Byte();
        KeepPageSmall(&block);
        const qnTaskMessageType type = in.Byte() & 1 ? kStringPlane2MsgRestyle : kStringPlane2MsgSetup;
        send(type, 0, TaskParam(&block));
        break;
      }
      default: send(kStringPlane2MsgAllShown, 0, 0); break;
    }
  }
  stage->screen->AddDirtyRect(nullptr);
  stage->screen->RenderFrame();
  return 0;
}
