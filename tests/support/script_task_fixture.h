// A task tree with real script tasks: compiled scripts assembled from the
// text form and kept in memory under their resource names, the "qns"
// category resolved as "SCRIPT/<name>.qns" for bare names (and "mot" as
// "MOT/<name>.mot"), and helpers to
// start scripts and read their memory.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "script/script_task.h"
#include "tests/support/task_fakes.h"

namespace qvrtest {

class ScriptTaskTree : public TaskTreeFixture {
 public:
  // `window` is the main window the script tasks keep (none by default).
  explicit ScriptTaskTree(qnWindowHandle window = nullptr);
  ~ScriptTaskTree();

  // Assembles the source and keeps it as the file "SCRIPT/<name>.qns".
  void AddScript(const std::string& name, std::string_view source);
  // Assembles the source and keeps it as the motion script "MOT/<name>.mot".
  void AddMotionScript(const std::string& name, std::string_view source);
  // Keeps the bytes as the file "SCRIPT/<name>.qns", whatever they hold.
  void AddScriptFile(const std::string& name, std::vector<uint8_t> bytes);
  // A script task under `parent` ("QNS Script" by default); -1 on failure.
  int32_t NewScriptTask(int32_t parent = 0, const char* name = "QNS Script");
  // Message 135 from outside the tree with the resolved name.
  void Start(int32_t task, const std::string& name, bool run_now = false);
  qnTaskScript* Script(int32_t id) const;
  // A word of a task's data area (0 when it has no machine).
  uint32_t Word(int32_t task, uint32_t address) const;
  void Frame() { manager->RunFrame(++clock); }

  int32_t clock = 0;
};

}  // namespace qvrtest
