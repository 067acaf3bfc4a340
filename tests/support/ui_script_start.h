// The start script of the small games that run a UI script in the real
// qvr: it makes a UI-script task below itself, has it load and start the
// script, and quits without asking once the script ends with the exit code
// the game waits for. The UI script's pictures, where it has any, go to an
// image list with a canvas the size of the screen.
#pragma once

#include <cstdint>
#include <string>

namespace qvrtest {

struct UiScriptStart {
  std::string script;  // the UI script's name ("menu")
  int32_t exit_code = 0;
  // Lines run first, e.g. game variables the UI script reads; they may use
  // G16 and above only when there is no canvas.
  std::string before;
  // The image list's canvas; none when 0.
  int32_t canvas_width = 0, canvas_height = 0;
};

// The assembler text. Globals: G4 the UI-script task, G8 this task, G12 its
// exit code, G16 the image list.
std::string UiScriptStartScript(const UiScriptStart& start);

// A w x h HG-3 picture of one colour (bytes B, G, R, A of bgra).
std::string SolidHg3Picture(uint32_t w, uint32_t h, uint32_t bgra);

}  // namespace qvrtest
