#include "script/script_holder.h"

#include <atomic>
#include <cstring>

#include "platform/os/game_name_parts.h"

namespace qn {
namespace {

std::atomic<ScriptFileReader> g_reader{nullptr};

}  // namespace

void SetScriptFileReader(ScriptFileReader reader) { g_reader.store(reader); }

bool ReadScriptFile(const char* name, std::vector<uint8_t>* out) {
  const ScriptFileReader reader = g_reader.load();
  return name && out && reader && reader(name, out);
}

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

void qnScriptHolder::SetHostBlock(uint8_t* block, uint32_t size) {
  host_block_ = block;
  host_size_ = block ? size : 0;
  if (machine_) machine_->SetHostBlock(host_block_, host_size_);
}

bool qnScriptHolder::LoadMemory(const uint8_t* file, uint64_t size) {
  machine_.reset();
  name_[0] = 0;
  auto vm = NewMachine();
  const bool loaded = vm->Load(file, size);
  last_error_ = vm->LastLoadError();
  // A file that is no compiled script at all still leaves the host a machine,
  // one without an image: it runs nothing and answers every event with 0.
  // A file that claims to be one but does not hold together is refused, and
  // the host sees no script.
  if (!loaded && last_error_ != qn::ScriptLoadError::kBadMagic) return false;
  machine_ = std::move(vm);
  return true;
}

bool qnScriptHolder::LoadFile(const char* name) {
  machine_.reset();
  name_[0] = 0;
  std::vector<uint8_t> file;
  if (!qn::ReadScriptFile(name, &file) || file.empty()) {
    last_error_ = qn::ScriptLoadError::kNotFound;
    return false;
  }
  if (!LoadMemory(file.data(), file.size())) return false;
  // Known by the file's name as the game wrote it; an over-long one leaves it empty.
  const std::string_view part = pf::GameNameLastPart(name);
  if (part.size() < sizeof name_) {
    std::memcpy(name_, part.data(), part.size());
    name_[part.size()] = '\0';
  }
  return true;
}

int32_t qnScriptHolder::Run() {
  if (!machine_) return 0;
  if (machine_->run_state() == 0) return 1;
  machine_->AnswerWaitWithNothing();
  return machine_->Run();
}
