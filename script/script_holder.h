// The record through which a host (script task, particle task, script object)
// loads a compiled script into a fresh machine and runs it one slice per call.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "script/script_vm.h"

namespace qn {

// Reads a whole named file for qnScriptHolder::LoadFile: the override folder
// first, then the archives. The file manager installs it; until then, and
// when it answers false, loading by name fails.
using ScriptFileReader = bool (*)(const char* name, std::vector<uint8_t>* out);
void SetScriptFileReader(ScriptFileReader reader);
// Reads a whole file through the installed reader; false without one.
bool ReadScriptFile(const char* name, std::vector<uint8_t>* out);

}  // namespace qn

class qnScriptHolder {
 public:
  // The host block is shared with every machine the holder makes (never
  // copied), so its contents outlive reloads.
  explicit qnScriptHolder(uint8_t* host_block = nullptr, uint32_t host_size = 0);
  ~qnScriptHolder();
  qnScriptHolder(const qnScriptHolder&) = delete;
  qnScriptHolder& operator=(const qnScriptHolder&) = delete;

  // Loads a compiled script by an already resolved resource name; keeps the
  // name's file part. False (and no machine) when the file is missing or
  // empty, or when its header, body or tables do not hold together. A file
  // with another magic loads as an empty machine that runs nothing: true,
  // with last_error() kBadMagic.
  bool LoadFile(const char* name);
  // As LoadFile from a file image in memory; the name becomes empty.
  bool LoadMemory(const uint8_t* file, uint64_t size);

  // The host's entry point: 0 when there is no machine or the script has
  // ended; 1 when the script is held (run state 0) or yielded. A wait that no
  // event answered this frame is answered with 0 first.
  int32_t Run();

  // A new host block for the machine and every later one.
  void SetHostBlock(uint8_t* block, uint32_t size);

  // Natives installed on every machine this holder makes.
  void SetNatives(qn::ScriptNatives natives, void* host);

  qnScriptVm* machine() const { return machine_.get(); }
  const char* name() const { return name_; }
  qn::ScriptLoadError last_error() const { return last_error_; }
  uint8_t* host_block() const { return host_block_; }
  uint32_t host_size() const { return host_size_; }

 private:
  std::unique_ptr<qnScriptVm> NewMachine() const;

  uint8_t* host_block_;
  uint32_t host_size_;
  std::unique_ptr<qnScriptVm> machine_;
  qn::ScriptNatives natives_{};
  void* native_host_ = nullptr;
  char name_[260] = {};
  qn::ScriptLoadError last_error_ = qn::ScriptLoadError::kNone;
};
