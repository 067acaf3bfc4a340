// The process main thread's part: run the window server and, on a thread of
// its own, the engine's user-interface entry. Returns the entry's exit code
// once it has returned. The QVR_ headless variables (headless_options.h) apply.
#pragma once

#include <functional>

namespace pf {

int RunWindowServer(std::function<int()> ui_entry);

}  // namespace pf
