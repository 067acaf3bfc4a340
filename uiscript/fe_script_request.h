// qnFEScriptRequest: work a UI-script command leaves for its task (child
// scripts, exit codes), which the task carries out after the run. The kinds
// are numbered here once; every command that queues one takes it from here.
#pragma once

#include <cstdint>
#include <string>

namespace qn {

inline constexpr int32_t kFERequestExecFes = 2;  // text: the child UI script to start
inline constexpr int32_t kFERequestExecQns = 4;  // text: the child compiled script to start
inline constexpr int32_t kFERequestExit = 6;     // value: the exit code
inline constexpr int32_t kFERequestComposing = 13;  // value: the image list's composing flag
// A child script's name fits 259 bytes and a NUL.
inline constexpr size_t kFERequestNameSize = 260;

}  // namespace qn

struct qnFEScriptRequest {
  int32_t kind = 0;
  int32_t value = 0;
  int32_t aux = 0;
  std::string text;  // owned, so a request dropped with the queue frees its text
};
