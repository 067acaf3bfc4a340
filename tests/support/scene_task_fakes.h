// A script task tree whose scene tasks are fakes: the image plane (type 2),
// button (6), string plane (8), input (11), sound (13), image list (15), wallpaper (43),
// message window (45), render effect (35-39), debug tool (32, 33, 44) and
// 3D view (42) tasks record every message of their protocols
// together with copies of the records it points at, and answer as the test
// says. Natives are called straight from the script task's table with any
// argument words.
#pragma once

#include <cstdint>
#include <cstring>
#include <functional>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "script/script_vm.h"
#include "tests/support/script_task_fixture.h"
#include "tests/support/wire_message.h"

namespace qvrtest {

// What a fake copies of a message: the bytes p1 and p2 point at (0 = the
// parameter is a value), p1 or p2 as a NUL-ended text, or p2 as 16-bit codes
// up to and with their 0.
struct SceneRecordRule {
  size_t p1_bytes = 0;
  size_t p2_bytes = 0;
  size_t p2_bytes_per_p1 = 0;  // p2 points at p1 records of this size
  bool p2_text = false;
  bool p2_codes = false;
  bool p1_text = false;
};

struct SceneMessage {
  int32_t task = 0;
  int32_t task_type = 0;
  int32_t sender = 0;
  qnTaskMessageType type{};
  intptr_t p1 = 0, p2 = 0, p3 = 0;
  std::vector<uint8_t> p1_bytes, p2_bytes;
  std::string text;     // p2's
  std::string p1_text;  // p1's, by a rule that asks for it

  // The copied p2 record read as values of T.
  template <typename T>
  std::vector<T> P2As() const {
    std::vector<T> values(p2_bytes.size() / sizeof(T));
    if (!values.empty()) std::memcpy(values.data(), p2_bytes.data(), values.size() * sizeof(T));
    return values;
  }
};

// A native called with the task id and `args`, and the one message it must
// send to that task from the host.
struct SceneCase {
  uint32_t native;
  std::vector<uint32_t> args;  // after the task id
  TestMessage type;
  intptr_t p1 = 0, p2 = 0, p3 = 0;
};

// An answer: fills what the message asks (out, or records p1/p2 point at).
using SceneAnswer = std::function<void(intptr_t p1, intptr_t p2, intptr_t* out)>;

class SceneTaskTree : public ScriptTaskTree {
 public:
  SceneTaskTree();
  ~SceneTaskTree();

  // Messages from 36 on that a fake of `task_type` receives are recorded
  // with the copies the rule asks for; types without a rule record values.
  void Rule(int32_t task_type, TestMessage message, SceneRecordRule rule) { rules[{task_type, message}] = rule; }
  // Answers for a message type, whichever fake receives it.
  std::map<TestMessage, SceneAnswer> answers;
  std::map<std::pair<int32_t, TestMessage>, SceneRecordRule> rules;
  std::vector<SceneMessage> seen;

  // A script task with a loaded machine of `globals` bytes of data (zeros),
  // which runs nothing by itself; its id.
  int32_t NewHost(uint32_t globals = 4096);
  qnScriptVm& Vm(int32_t host) const { return *Script(host)->machine(); }

  struct CallResult {
    int32_t run_code;
    uint32_t result;
  };
  // Runs native `number` of the script task's table for the host with these
  // argument words (zeros behind them), as the machine's native call does.
  CallResult Call(int32_t host, uint32_t number, std::vector<uint32_t> args);
  // Forgets what was seen, runs the native and answers the one message it
  // sent; the test fails when the native does not continue (run code 2) or
  // sends other than one message.
  SceneMessage CallOne(int32_t host, uint32_t number, std::vector<uint32_t> args);
  // Runs each case for `task` and checks target, sender, type, p1, p2, p3.
  void ExpectMessages(int32_t host, int32_t task, const std::vector<SceneCase>& cases);
  // The messages seen of one type.
  std::vector<SceneMessage> Of(TestMessage type) const;

 private:
  int hosts_ = 0;
};

}  // namespace qvrtest
