#include "script/script_holder.h"

#include <atomic>
#include <cstring>
#include <string_view>

namespace qn {
namespace {

std::atomic<ScriptFileReader> g_reader{nullptr};

// The part after the last '\' or '/'. 0x5C is also a valid trail byte of a
// double-byte character, so the path is walked character by character.
std::string_view FileNamePart(std::string_view path) {
  size_t start = 0;
  for (size_t i = 0; i < path.size(); ++i) {
    const auto c = static_cast<uint8_t>(path[i]);
    if (((c >= 0x81 && c <= 0x9F) || (c >= 0xE0 && c <= 0xEF)) && i + 1 < path.size()) {
      ++i;
      continue;
    }
    if (c == '\\' || c == '/') start = i + 1;
  }
  return path.substr(start);
}

}  // namespace

void SetScriptFileReader(ScriptFileReader reader) { g_reader.store(reader); }

}  // namespace qn

qnScriptHolder::qnScriptHolder(uint8_t* host_block, uint32_t host_size)
    : host_block_(host_block), host_size_(host_block ? host_size : 0) {}

qnScriptHolder::~qnScriptHolder() = default;

std::unique_ptr<qnScriptVm> qnScriptHolder::NewMachine() const {
  auto vm = std::make_unique<qnScriptVm>(host_block_, host_size_);
  vm->SetNatives(natives_, native_host_);
  return vm;
}

void qnScriptHolder::SetNatives(qn::ScriptNatives natives, void* host) {
  natives_ = natives;
  native_host_ = host;
  if (machine_) machine_->SetNatives(natives, host);
}

bool qnScriptHolder::LoadMemory(const uint8_t* file, uint64_t size) {
  machine_.reset();
  name_[0] = 0;
  auto vm = NewMachine();
  const bool loaded = vm->Load(file, size);
  last_error_ = vm->LastLoadError();
  // A machine that refused its file is not kept: the host sees no script.
  if (loaded) machine_ = std::move(vm);
  return loaded;
}

bool qnScriptHolder::LoadFile(const char* name) {
  machine_.reset();
  name_[0] = 0;
  std::vector<uint8_t> file;
  const qn::ScriptFileReader reader = qn::g_reader.load();
  if (!name || !reader || !reader(name, &file) || file.empty()) {
    last_error_ = qn::ScriptLoadError::kNotFound;
    return false;
  }
  if (!LoadMemory(file.data(), file.size())) return false;
  const std::string_view part = qn::FileNamePart(name);
  const size_t n = part.size() < sizeof name_ - 1 ? part.size() : sizeof name_ - 1;
  std::memcpy(name_, part.data(), n);
  name_[n] = 0;
  return true;
}

int32_t qnScriptHolder::Run() {
  if (!machine_) return 0;
  if (machine_->run_state() == 0) return 1;
  machine_->AnswerWaitWithNothing();
  return machine_->Run();
}
