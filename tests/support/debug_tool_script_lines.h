// Assembler lines with which a test's script opens the debug tools, as a
// game's script does. They take this task's id at G8 and the texts
// "SCENES" at 32, "MESSAGES" at 80 and "DEBUG" at 96 (.string lines of the
// script), and leave the scene list at G4, the message list at G12 and the
// debug view at G16.
#pragma once

namespace qvrtest {

// The debug view below this task, shown (279) and switched on (280).
inline constexpr const char* kOpenDebugViewLines = R"(
  push 32
  push G8
  push 96
  native 66 12
  popto G16
  push G16
  native 279 4
  push G16
  push 1
  native 280 8
)";

// The message list below this task, shown (570).
inline constexpr const char* kOpenMessageListLines = R"(
  push 44
  push G8
  push 80
  native 66 12
  popto G12
  push G12
  native 570 4
)";

// The scene list below this task, not yet shown.
inline constexpr const char* kMakeSceneListLines = R"(
  push 33
  push G8
  push 32
  native 66 12
  popto G4
)";

}  // namespace qvrtest
