/*
 * Joins fixed assembler pieces with the caller's values into a start script, and separately
 * encodes one-colour pictures in memory. One canvas decision governs three places: the extra
 * string, the image list's creation, and its hand-over to the UI-script task, which comes before
 * that task starts.
 */
#include "tests/support/ui_script_start.h"

#include <vector>

#include "authoring/hg_picture_writer.h"

namespace qvrtest {

std::string UiScriptStartScript(const UiScriptStart& start) {
  const bool canvas = start.canvas_width > 0 && start.canvas_height > 0;
  std::string text = "  .globals 256\n  .string 32 \"FE Script\"\n  .string 64 \"" + start.script + "\"\n";
  if (canvas) text += "  .string 96 \"layers\"\n";
  // These lines run before the tasks are stored, so values they leave in G4 or G8 are overwritten.
  text += start.before;
  text += R"(
  native 68 0     ; this task
  popto G8
  push 34         ; a UI-script task
  push G8         ; below this one
  push 32
  native 66 12
  popto G4
)";
  if (canvas) {
    text += "  push 15         ; an image list for its pictures\n  push G8\n  push 96\n  native 66 12\n  popto G16\n";
    text += "  push G16\n  push " + std::to_string(start.canvas_width) + "\n  push " +
            std::to_string(start.canvas_height) + "\n  native 256 12   ; a canvas the size of the screen\n";
  }
  text += "  push G4\n  push 64\n  native 447 8    ; loads the UI script\n";
  if (canvas) text += "  push G4\n  push G16\n  native 449 8    ; the image list\n";
  // While G12 differs from the expected code, jz goes back to wait; idle keeps this task looping
  // after the quit request.
  text += R"(
  push G4
  native 448 4    ; start
wait:
  native 65 0
  push G4
  native 452 4    ; its exit code
  popto G12
  eq G12 )" +
          std::to_string(start.exit_code) +
          R"(
  jz @wait
  push 0
  native 9 4      ; quit without asking
idle:
  native 65 0
  jmp @idle
)";
  return text;
}

std::string SolidHg3Picture(uint32_t w, uint32_t h, uint32_t bgra) {
  // Widened first: 65536 x 65536 would wrap to 0 in 32 bits.
  std::vector<uint8_t> pixels(uint64_t(w) * h * 4);
  // Lowest byte first: 0xFF102030 gives 30 20 10 FF.
  for (uint64_t i = 0; i < pixels.size(); i += 4)
    for (int c = 0; c < 4; ++c) pixels[i + c] = uint8_t(bgra >> (8 * c));
  const qvrauthor::Hg3Frame frame{0, {qvrauthor::Hg3StdInfo(w, h, 32), qvrauthor::Hg3Stripe(0, 0, h, pixels, w, h, 4)}};
  const std::vector<uint8_t> bytes = qvrauthor::WriteHg3({frame});
  return std::string(bytes.begin(), bytes.end());
}

}  // namespace qvrtest
