// The voice look-ups (605-607): for a voice file name, the volume the
// player's settings give its sound group, and its voice entry's play switch
// and volume, so that a script plays what the player chose at the level
// chosen.
#include "core/system_config.h"
#include "script/natives_common.h"
#include "script/natives_sound.h"
#include "script/script_native_table.h"

namespace qn {
namespace {

template <int32_t (*kLookUp)(const char*)>
int32_t NativeVoiceLookUp(qnScriptVm* vm, void*, const uint32_t* args, uint32_t* result) {
  ExpandScriptText(vm, args[0], qnScriptTextBuffer, kScriptTextBufferSize);
  return PushResult(result, kLookUp(qnScriptTextBuffer));
}

}  // namespace

void RegisterVoiceNatives(qnScriptNative* table) {
  table[605] = NativeVoiceLookUp<::GetVoiceGroupVolume>;
  table[606] = NativeVoiceLookUp<::IsVoicePlayed>;
  table[607] = NativeVoiceLookUp<::GetVoiceMasterVolume>;
}

}  // namespace qn
