// The engine's own drawing of a message box, for the desktop tests that
// compare the box a real qvr shows with it.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/ui/window_server.h"

namespace qvrtest {

// The box `request` asks for, drawn without a desktop, as B, G, R, A bytes
// of *width x *height; empty when the box could not be made.
std::vector<uint8_t> EngineBoxPicture(const pf::MessageBoxRequest& request, int* width, int* height);

}  // namespace qvrtest
