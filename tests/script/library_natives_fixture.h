// Calls of the run-time library natives made the way a game makes them: an
// assembled script on a real script task loads its texts, pushes the
// argument words, calls the native by number through the real native table
// and stores what it pushed at G0. The test then reads the script's memory.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "core/random.h"
#include "script/script_float.h"
#include "script/script_native_table.h"
#include "script/script_task.h"
#include "tests/support/native_call_lines.h"
#include "tests/support/script_task_fixture.h"

namespace qvrtest {

class LibraryNatives : public ::testing::Test {
 protected:
  // Globals and the default stack: the data area's size.
  static constexpr uint32_t kGlobals = 4096;
  static constexpr uint32_t kDataSize = kGlobals + 256;

  // A text the data area starts with (NUL added).
  struct Placed {
    uint32_t at;
    std::string bytes;
  };

  // The lines of a call of native n with the words, storing a pushed result at `store`.
  static std::string CallLines(uint32_t n, const std::vector<uint32_t>& args, uint32_t store = 0) {
    std::vector<std::string> words;
    for (uint32_t word : args) words.push_back("s:" + std::to_string(static_cast<int32_t>(word)));
    return NativeCallLines(n, words, store);
  }

  // Starts a script of the texts and the body on a new script task and runs
  // its first slice.
  void StartBody(const std::string& body, const std::vector<Placed>& texts = {}) {
    std::string source = ".globals " + std::to_string(kGlobals) + "\n";
    for (const Placed& t : texts) source += "  .string " + std::to_string(t.at) + " \"" + Escape(t.bytes) + "\"\n";
    source += body + "  end\n";
    const std::string name = "case" + std::to_string(++runs_);
    tree.AddScript(name, source);
    task_id = tree.NewScriptTask(0);
    ASSERT_GT(task_id, 0);
    tree.Start(task_id, name);
    tree.Frame();
    task = tree.Script(task_id);
    ASSERT_NE(task, nullptr);
    vm = task->machine();
    ASSERT_NE(vm, nullptr);
  }
  // The same, and the script must have run to its end.
  void RunBody(const std::string& body, const std::vector<Placed>& texts = {}) {
    StartBody(body, texts);
    ASSERT_NE(vm, nullptr);
    ASSERT_EQ(vm->stop_reason(), qn::ScriptStop::kEnded) << body;
  }

  // One call of native n; the word it pushed (0 when it pushes none).
  int32_t Run(uint32_t n, const std::vector<uint32_t>& args, const std::vector<Placed>& texts = {},
              const std::string& before = "") {
    RunBody(before + CallLines(n, args), texts);
    return static_cast<int32_t>(Word(0));
  }
  float RunFloat(uint32_t n, const std::vector<float>& args) {
    std::vector<uint32_t> words;
    for (float f : args) words.push_back(qn::FloatBits(f));
    return qn::AsFloat(static_cast<uint32_t>(Run(n, words)));
  }

  std::string Text(uint32_t at) const { return vm ? std::string(vm->ReadText(at)) : std::string(); }
  std::string Bytes(uint32_t at, size_t n) const {
    std::string out(n, '\0');
    EXPECT_TRUE(vm->ReadRange(at, out.data(), n));
    return out;
  }
  uint32_t Word(uint32_t at) const {
    uint32_t w = 0;
    if (vm) vm->ReadRange(at, &w, 4);
    return w;
  }
  float Float(uint32_t at) const { return qn::AsFloat(Word(at)); }

  static std::string Escape(const std::string& bytes) {
    std::string out;
    for (unsigned char c : bytes) {
      if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == ' ') {
        out += static_cast<char>(c);
      } else {
        char hex[8];
        std::snprintf(hex, sizeof hex, "\\x%02X", c);
        out += hex;
      }
    }
    return out;
  }

  ScriptTaskTree tree;
  qnRandom random;  // the engine's random source, which natives 33 and 34 draw from
  int32_t task_id = 0;
  qnTaskScript* task = nullptr;
  qnScriptVm* vm = nullptr;

 private:
  int runs_ = 0;
};

}  // namespace qvrtest
