/*
 * Builds a task tree in which the scene task types are made as one recording fake. A native called
 * through Call sends its message to a fake, which copies what the rule for its task type and
 * message asks for, lets the test's answer fill the reply and appends the record to the tree's
 * seen list. CallOne and ExpectMessages check that list. The fakes reach the tree through a
 * per-thread pointer, so the tree under test must be the one constructed last on that thread.
 */
#include "tests/support/scene_task_fakes.h"

#include <gtest/gtest.h>

#include <memory>

#include "script/natives_resource_path.h"
#include "script/script_native_table.h"
#include "task/task_numbers.h"

namespace qvrtest {
namespace {

// MakeFake is registered as a plain function and gets no tree argument, so the fakes find their
// tree here. Null outside a tree's lifetime.
thread_local SceneTaskTree* g_tree = nullptr;

class FakeSceneTask : public qnTaskBase {
 public:
  using qnTaskBase::qnTaskBase;

  intptr_t HandleMessage(int32_t sender, qnTaskMessageType type, intptr_t p1, intptr_t p2, intptr_t p3,
                         intptr_t* out) override {
    // Below the first plane message the base task handles everything.
    if (qn::TaskMessageNumber(type) < qn::kPlaneMessageRange.first || !g_tree) return 1;
    SceneMessage m{id(), task_type(), sender, type, p1, p2, p3, {}, {}, {}, {}};
    auto rule = g_tree->rules.find({task_type(), type});
    // The copy comes before the answer, which may write into the same records: the test sees the
    // bytes as the native sent them.
    if (rule != g_tree->rules.end()) Copy(rule->second, &m);
    auto answer = g_tree->answers.find(type);
    if (answer != g_tree->answers.end()) answer->second(p1, p2, out);
    // Stored after the answer has run, so an answer that looks at the seen list does not find its
    // own message there yet.
    g_tree->seen.push_back(std::move(m));
    return 0;
  }

 private:
  static void Copy(const SceneRecordRule& rule, SceneMessage* m) {
    auto bytes = [](intptr_t p, size_t n) {
      const auto* b = TaskParamPtr<const uint8_t>(p);
      return b ? std::vector<uint8_t>(b, b + n) : std::vector<uint8_t>();
    };
    if (rule.p1_bytes) m->p1_bytes = bytes(m->p1, rule.p1_bytes);
    if (rule.p2_bytes) m->p2_bytes = bytes(m->p2, rule.p2_bytes);
    // Here p1 is a count: 3 records of 8 bytes copy 24. The check for a positive count keeps a
    // negative one from becoming a huge size.
    if (rule.p2_bytes_per_p1 && m->p1 > 0) m->p2_bytes = bytes(m->p2, rule.p2_bytes_per_p1 * size_t(m->p1));
    if (rule.p2_text && m->p2) m->text = TaskParamPtr<const char>(m->p2);
    if (rule.p1_text && m->p1) m->p1_text = TaskParamPtr<const char>(m->p1);
    if (rule.p2_codes && m->p2) {
      const auto* codes = TaskParamPtr<const int16_t>(m->p2);
      size_t n = 0;
      while (codes[n]) ++n;
      // Counts the ending 0 too: codes 5, 9, 0 give n = 2 and 6 bytes.
      m->p2_bytes = bytes(m->p2, (n + 1) * 2);
    }
  }
};

qnTaskBase* MakeFake(const qnTaskCreateArgs& a) { return new FakeSceneTask(a.frame_rate, a.id, a.name); }

// Model files resolve as "<category>/<name>"; other categories do not.
int32_t ResolveModels(const char* name, const char* category, char* destination, size_t capacity) {
  if (std::strcmp(category, "kx2") != 0 && std::strcmp(category, "kx3") != 0 && std::strcmp(category, "kxs") != 0)
    return 0;
  const std::string path = std::string(category) + "/" + name;
  // The ending NUL must fit as well: "kx2/ab" needs a capacity of 7. A path that is too long
  // leaves the destination untouched.
  if (path.size() + 1 > capacity) return 0;
  std::memcpy(destination, path.c_str(), path.size() + 1);
  return 1;
}

}  // namespace

SceneTaskTree::SceneTaskTree() {
  g_tree = this;
  qn::SetScriptResourceResolver(ResolveModels);
  // Drops any manager already held before the factory changes; the new one is built once all the
  // fakes are registered.
  manager.reset();
  for (int32_t type : {kTaskTypeSimplePlane, kTaskTypeButton, kTaskTypeStringPlane, kTaskTypeInput, kTaskTypeSound,
                       kTaskTypeNetwork, kTaskTypeChangeWP, kTaskTypeStringPlane2, kTaskTypeImageList,
                       kTaskTypeRenderBlur, kTaskTypeRenderMosaic, kTaskTypeRenderShade, kTaskTypeRenderDraw,
                       kTaskTypeRenderWipe, kTaskTypeSceneDebug, kTaskTypeSceneList, kTaskTypeMesList, kTaskType3DView})
    factory.Register(type, MakeFake);
  manager = std::make_unique<qnTaskManager>(60, nullptr, std::make_unique<FakeScreenPort>(), &factory, &settings);
}

SceneTaskTree::~SceneTaskTree() {
  // The manager goes while the pointer, rules and seen list still exist, since a fake may get
  // messages during teardown. Left to the base class, it would outlive this class's members.
  manager.reset();
  g_tree = nullptr;
}

int32_t SceneTaskTree::NewHost(uint32_t globals) {
  const std::string name = "host" + std::to_string(++hosts_);
  AddScript(name, ".globals " + std::to_string(globals) + "\neos\nend\n");
  const int32_t id = NewScriptTask();
  Start(id, name);
  return id;
}

SceneTaskTree::CallResult SceneTaskTree::Call(int32_t host, uint32_t number, std::vector<uint32_t> args) {
  // Pads with zeros to the full argument area, so a native that reads more words than the test
  // gave stays inside the buffer.
  args.resize(qn::kScriptMaxArgBytes / 4, 0);
  qnTaskScript* task = Script(host);
  // A native that writes no result leaves 0xDEADBEEF, which tells it apart from one that returns
  // 0.
  CallResult r{0, 0xDEADBEEFu};
  r.run_code = qn::ScriptTaskNatives().entries[number](task->machine(), task, args.data(), &r.result);
  return r;
}

SceneMessage SceneTaskTree::CallOne(int32_t host, uint32_t number, std::vector<uint32_t> args) {
  seen.clear();
  const CallResult r = Call(host, number, std::move(args));
  EXPECT_EQ(r.run_code, qn::kScriptContinue) << "native " << number;
  EXPECT_EQ(seen.size(), 1u) << "native " << number;
  // The expectations above do not stop the test, so a wrong count returns an empty message instead
  // of indexing a list that may be empty.
  return seen.size() == 1 ? seen[0] : SceneMessage{};
}

void SceneTaskTree::ExpectMessages(int32_t host, int32_t task, const std::vector<SceneCase>& cases) {
  for (const SceneCase& c : cases) {
    // The target task id is the first argument word: args 5, 7 for task 3 become 3, 5, 7.
    std::vector<uint32_t> args = {uint32_t(task)};
    args.insert(args.end(), c.args.begin(), c.args.end());
    const SceneMessage m = CallOne(host, c.native, args);
    EXPECT_EQ(m.task, task) << "native " << c.native;
    EXPECT_EQ(m.sender, host) << "native " << c.native;
    EXPECT_EQ(m.type, c.type.message()) << "native " << c.native;
    EXPECT_EQ(m.p1, c.p1) << "native " << c.native;
    EXPECT_EQ(m.p2, c.p2) << "native " << c.native;
    EXPECT_EQ(m.p3, c.p3) << "native " << c.native;
  }
}

std::vector<SceneMessage> SceneTaskTree::Of(TestMessage type) const {
  std::vector<SceneMessage> out;
  for (const SceneMessage& m : seen)
    if (m.type == type.message()) out.push_back(m);
  return out;
}

}  // namespace qvrtest
