// Registry natives (192-195): small values a game keeps under the current
// user's "Software\<key>", outside its save files, as numbers or texts.
// Every failure (no such key or value, a key path too long, memory the
// script does not own, a value larger than the script's buffer) gives 0.
// qvr's own keys (core/engine_registry_keys.h) are read as any other but
// never written: what qvr keeps there is the player's word, not a game's.
#include <atomic>
#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>

#include "core/engine_registry_keys.h"
#include "platform/os/console_note.h"
#include "platform/os/registry.h"
#include "platform/os/text_codec.h"
#include "script/natives_common.h"
#include "script/script_native_table.h"

namespace qn {
namespace {

// Key paths are held to this many characters.
constexpr size_t kMaxKeyPath = 255;

// The key "Software\<expanded a0>" and the expanded value name a1; false
// when the key path is too long.
bool KeyAndName(qnScriptVm* vm, const uint32_t* args, std::string& key, std::string& name) {
  ExpandScriptText(vm, args[0], qnScriptTextBuffer, kScriptTextBufferSize);
  key = std::string("Software\\") + qnScriptTextBuffer;
  ExpandScriptText(vm, args[1], qnScriptTextBuffer, kScriptTextBufferSize);
  name = qnScriptTextBuffer;
  return key.size() <= kMaxKeyPath;
}

// The key and name for a write: false for qvr's own keys, told on the
// console the first time.
bool WritableKeyAndName(qnScriptVm* vm, const uint32_t* args, std::string& key, std::string& name) {
  if (!KeyAndName(vm, args, key, name)) return false;
  if (!qn::IsEngineRegistryKey(key)) return true;
  static std::atomic<bool> told{false};
  if (!told.exchange(true)) {
    pf::ConsoleNote("a script's write to the registry key \"%s\" refused: the key is qvr's own",
                    pf::SjisToUtf8Lossy(key).c_str());
  }
  return false;
}

// 192 (key, name): the value as a 32-bit number.
int32_t NativeReadNumber(qnScriptVm* vm, void*, const uint32_t* args, uint32_t* result) {
  std::string key, name;
  uint32_t value = 0;
  if (!KeyAndName(vm, args, key, name) || pf::ReadRegistryDword(key, name, value) != pf::RegistryResult::kOk) value = 0;
  return PushResult(result, static_cast<int32_t>(value));
}

// 193 (key, name, buffer, size): the value's bytes into the buffer when they
// fit; the number of bytes.
int32_t NativeReadBytes(qnScriptVm* vm, void*, const uint32_t* args, uint32_t* result) {
  std::string key, name;
  pf::RegistryValue value;
  if (!KeyAndName(vm, args, key, name) || pf::ReadRegistryValue(key, name, value) != pf::RegistryResult::kOk ||
      value.data.size() > args[3] || !vm->WriteRange(args[2], value.data.data(), value.data.size()))
    return PushResult(result, 0);
  return PushResult(result, static_cast<int32_t>(value.data.size()));
}

// 194 (key, name, number): writes a number; 1 when written.
int32_t NativeWriteNumber(qnScriptVm* vm, void*, const uint32_t* args, uint32_t* result) {
  std::string key, name;
  const bool ok =
      WritableKeyAndName(vm, args, key, name) && pf::WriteRegistryDword(key, name, args[2]) == pf::RegistryResult::kOk;
  return PushResult(result, ok ? 1 : 0);
}

// 195 (key, name, text address): writes the text, kept without its NUL;
// 1 when written.
int32_t NativeWriteText(qnScriptVm* vm, void*, const uint32_t* args, uint32_t* result) {
  std::string key, name;
  const std::string_view text = vm->ReadText(args[2]);
  const bool ok = text.data() && WritableKeyAndName(vm, args, key, name) &&
                  pf::WriteRegistryString(key, name, text) == pf::RegistryResult::kOk;
  return PushResult(result, ok ? 1 : 0);
}

}  // namespace

void RegisterRegistryNatives(qnScriptNative* table) {
  table[192] = NativeReadNumber;
  table[193] = NativeReadBytes;
  table[194] = NativeWriteNumber;
  table[195] = NativeWriteText;
}

}  // namespace qn
