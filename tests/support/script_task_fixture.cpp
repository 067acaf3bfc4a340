/*
 * Lets real script tasks run from files held in memory. The Add methods put bytes into one static
 * map under resource paths; the constructor installs a resolver that turns a name and category
 * into such a path, and a reader that looks the path up. The map outlives any one tree, so the
 * destructor empties it and uninstalls both hooks.
 */
#include "tests/support/script_task_fixture.h"

#include <cstring>
#include <map>
#include <vector>

#include "script/natives_resource_path.h"
#include "task/task_numbers.h"
#include "tests/support/qns_assemble_checked.h"

namespace qvrtest {
namespace {

std::map<std::string, std::vector<uint8_t>>& Files() {
  static std::map<std::string, std::vector<uint8_t>> files;
  return files;
}

bool ReadFromMemory(const char* name, std::vector<uint8_t>* out) {
  auto it = Files().find(name);
  if (it == Files().end()) return false;
  *out = it->second;
  return true;
}

// A bare "intro" of category "qns" becomes "SCRIPT/intro.qns", while "intro.bin" keeps its
// extension and becomes "SCRIPT/intro.bin"; a name with a slash is copied as it stands. Returns 0
// for other categories, or when the path and its NUL exceed `capacity`.
int32_t ResolveForTests(const char* name, const char* category, char* destination, size_t capacity) {
  const bool motion = std::strcmp(category, "mot") == 0;
  if (!motion && std::strcmp(category, "qns") != 0) return 0;
  std::string path = name;
  if (path.find_first_of("/\\") == std::string::npos) {
    if (path.find('.') == std::string::npos) path += motion ? ".mot" : ".qns";
    path = (motion ? "MOT/" : "SCRIPT/") + path;
  }
  if (path.size() + 1 > capacity) return 0;
  std::memcpy(destination, path.c_str(), path.size() + 1);
  return 1;
}

}  // namespace

ScriptTaskTree::ScriptTaskTree(qnWindowHandle window) : TaskTreeFixture(true, 60, nullptr, window) {
  // The base constructor has already built the tree, so these types serve tasks created later
  // through the same factory.
  qn::RegisterScriptTaskTypes(factory);
  qn::SetScriptFileReader(ReadFromMemory);
  qn::SetScriptResourceResolver(ResolveForTests);
  qn::MarkScriptGameThread();
}

ScriptTaskTree::~ScriptTaskTree() {
  // Must go first: left to the base destructor, the tasks would die only after the files and hooks
  // are gone.
  manager.reset();
  Files().clear();
  qn::SetScriptFileReader(nullptr);
  qn::SetScriptResourceResolver(nullptr);
}

void ScriptTaskTree::AddScript(const std::string& name, std::string_view source) {
  Files()["SCRIPT/" + name + ".qns"] = AssembleQns(source);
}

void ScriptTaskTree::AddMotionScript(const std::string& name, std::string_view source) {
  Files()["MOT/" + name + ".mot"] = AssembleQns(source);
}

void ScriptTaskTree::AddScriptFile(const std::string& name, std::vector<uint8_t> bytes) {
  Files()["SCRIPT/" + name + ".qns"] = std::move(bytes);
}

int32_t ScriptTaskTree::NewScriptTask(int32_t parent, const char* name) {
  return Create(parent, kTaskTypeScript, name);
}

void ScriptTaskTree::Start(int32_t task, const std::string& name, bool run_now) {
  const std::string path = "SCRIPT/" + name + ".qns";
  manager->SendToTask(kTaskMsgStartScript, task, run_now ? 1 : 0, TaskParam(path.c_str()));
}

qnTaskScript* ScriptTaskTree::Script(int32_t id) const { return dynamic_cast<qnTaskScript*>(Find(id)); }

uint32_t ScriptTaskTree::Word(int32_t task, uint32_t address) const {
  qnTaskScript* script = Script(task);
  uint32_t value = 0;
  // Also 0 when the id names no script task, so a zero alone does not prove that the word was
  // read.
  if (script && script->machine()) script->machine()->ReadRange(address, &value, 4);
  return value;
}

}  // namespace qvrtest
