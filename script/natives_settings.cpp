// Settings natives (359-361, 457, 533, 582-584): option screens written as
// scripts copy whole blocks of the player's settings to and from their
// memory byte for byte, switch the system voices, and have the settings
// applied, saved or edited in the settings sheet. Without the settings
// object nothing is copied or changed, and the reads give 0.
#include <cstdint>
#include <cstring>

#include "core/private_messages.h"
#include "core/random.h"
#include "core/system_config.h"
#include "platform/ui/message.h"
#include "script/natives_common.h"
#include "script/script_native_table.h"

namespace qn {
namespace {

qnSettings* Settings() { return g_system_config ? &g_system_config->settings() : nullptr; }

constexpr int32_t kSystemVoiceCount = static_cast<int32_t>(sizeof(qnSystemVoiceSettings::play) / sizeof(int32_t));

// Copies a block out to a script address (0: not wanted). Memory the script
// does not own wholly is left alone.
template <typename Block>
void CopyOut(qnScriptVm* vm, uint32_t address, const Block& block) {
  if (address != 0) vm->WriteRange(address, &block, sizeof block);
}

template <typename Block>
void CopyIn(const qnScriptVm* vm, uint32_t address, Block& block) {
  if (address == 0) return;
  if (const uint8_t* bytes = vm->ResolveRange(address, sizeof block)) std::memcpy(&block, bytes, sizeof block);
}

// 359 (sound, message, option, window addresses): the blocks out.
int32_t NativeCopySettingsOut(qnScriptVm* vm, void*, const uint32_t* args, uint32_t*) {
  const qnSettings* s = Settings();
  if (!s) return kScriptContinue;
  CopyOut(vm, args[0], s->sound);
  CopyOut(vm, args[1], s->message);
  CopyOut(vm, args[2], s->effect);
  CopyOut(vm, args[3], s->game);
  return kScriptContinue;
}

// 360 (sound, message, option addresses): the blocks in, as they are; the
// window block cannot be written this way.
int32_t NativeCopySettingsIn(qnScriptVm* vm, void*, const uint32_t* args, uint32_t*) {
  qnSettings* s = Settings();
  if (!s) return kScriptContinue;
  CopyIn(vm, args[0], s->sound);
  CopyIn(vm, args[1], s->message);
  CopyIn(vm, args[2], s->effect);
  return kScriptContinue;
}

// 361: setup.xml is written now.
int32_t NativeSaveSettings(qnScriptVm*, void*, const uint32_t*, uint32_t*) {
  if (g_system_config) g_system_config->SaveSetupXml();
  return kScriptContinue;
}

// 533: the settings are applied: the effective volumes follow the volumes a
// script copied in (each held to 0-100), and the next frame tells every task
// to read the settings again.
int32_t NativeApplySettings(qnScriptVm*, void*, const uint32_t*, uint32_t*) {
  if (!g_system_config) return kScriptContinue;
  g_system_config->UpdateEffectiveVolumes();
  g_system_config->SetSettingsChanged();
  return kScriptContinue;
}

// 457: the main window opens the settings sheet (posted: the sheet is modal
// on the window's own thread).
int32_t NativeOpenSettingsSheet(qnScriptVm*, void* host, const uint32_t*, uint32_t*) {
  const pf::HWND window = ScriptMainWindow(host);
  if (window != 0) pf::PostMessage(window, kMsgOpenSettingsSheet, 0, 0);
  return kScriptContinue;
}

// The play switch of system voice `index`; null outside 0-31.
int32_t* SystemVoiceSwitch(uint32_t index) {
  qnSettings* s = Settings();
  if (!s || Signed(index) < 0 || Signed(index) >= kSystemVoiceCount) return nullptr;
  return &s->system_voice.play[index];
}

// 582 (index): the switch; 0 for an index that names none.
int32_t NativeSystemVoiceSwitch(qnScriptVm*, void*, const uint32_t* args, uint32_t* result) {
  const int32_t* play = SystemVoiceSwitch(args[0]);
  return PushResult(result, play ? *play : 0);
}

// 584 (index, value): sets the switch; an index that names none is ignored.
int32_t NativeSetSystemVoiceSwitch(qnScriptVm*, void*, const uint32_t* args, uint32_t*) {
  if (int32_t* play = SystemVoiceSwitch(args[0])) *play = Signed(args[1]);
  return kScriptContinue;
}

// 583: one of the switched-on system voices at random (the integer random
// number modulo their count picks among them in ascending order); -1 when
// every switch is off.
int32_t NativePickSystemVoice(qnScriptVm*, void*, const uint32_t*, uint32_t* result) {
  const qnSettings* s = Settings();
  if (!s) return PushResult(result, -1);
  uint32_t on = 0;
  for (const int32_t play : s->system_voice.play) on += play != 0 ? 1 : 0;
  if (on == 0) return PushResult(result, -1);
  qnRandom* random = qnRandom::Instance();
  uint32_t pick = (random ? random->NextInt() : 0) % on;
  for (int32_t index = 0; index < kSystemVoiceCount; ++index) {
    if (s->system_voice.play[index] == 0) continue;
    if (pick == 0) return PushResult(result, index);
    --pick;
  }
  return PushResult(result, -1);  // not reached: `on` switches are on
}

}  // namespace

void RegisterSettingsNatives(qnScriptNative* table) {
  table[359] = NativeCopySettingsOut;
  table[360] = NativeCopySettingsIn;
  table[361] = NativeSaveSettings;
  table[457] = NativeOpenSettingsSheet;
  table[533] = NativeApplySettings;
  table[582] = NativeSystemVoiceSwitch;
  table[583] = NativePickSystemVoice;
  table[584] = NativeSetSystemVoiceSwitch;
}

}  // namespace qn
