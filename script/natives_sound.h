// The sound natives: each asks the root for the sound task's id and sends
// that task one message (task/sound_messages.h). Sound names are expanded
// script texts resolved in the resource category "sound".
#pragma once

#include "script/script_native.h"

namespace qn {

void RegisterSoundNatives(qnScriptNative* table);
// The voice look-ups in the player's settings: group volume, play switch
// and volume of a voice file.
void RegisterVoiceNatives(qnScriptNative* table);

}  // namespace qn
