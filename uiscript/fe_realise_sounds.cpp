// Sounds of a UI script on channels of the sound task: loading the file
// (into a free channel of a group, or into the sound's own channel), level
// and pan, play and stop requests, and finding the sounds that ended.
#include <string>

#include "core/system_config.h"
#include "script/natives_resource_path.h"
#include "task/sound_messages.h"
#include "uiscript/fe_realiser.h"
#include "uiscript/fe_script_context.h"
#include "uiscript/fe_sound_objects.h"

void qnFERealiser::RealiseSound(qnFERealisedObject& record, qnFEScriptObjSound& sound) {
  const std::string file = sound.file_name();
  bool loaded = false;
  if (sound.file_changed()) {
    if (!file.empty()) {
      char path[260] = {};
      qn::ResolveScriptResourcePath(file.c_str(), "sound", path, sizeof path);
      if (sound.channel() != -1) Send(sound_task_, kSoundMsgUnload, sound.channel());
      if (*sound.group_name()) {
        const intptr_t group = Send(sound_task_, kSoundMsgKindOfName, 0, TaskParam(sound.group_name()));
        const intptr_t channel = Send(sound_task_, kSoundMsgGroupLoadStream, group, TaskParam(path));
        sound.SetChannel(static_cast<int32_t>(channel));
      } else {
        Send(sound_task_, kSoundMsgLoadStream, sound.channel(), TaskParam(path));
      }
    } else {
      Send(sound_task_, kSoundMsgUnload, sound.channel());
    }
    sound.TakeFileChanged();
    loaded = true;
  }
  const bool play_state_changed = sound.play_state_changed() != 0;
  // Only a file whose voice entry lets it play is ever played.
  const bool voice = IsVoicePlayed(file.c_str()) != 0;
  bool started = false;
  if (play_state_changed && sound.play_requested() && voice) {
    // A voice asked to play again starts from its beginning.
    if (Send(sound_task_, kSoundMsgIsPlaying, sound.channel())) Send(sound_task_, kSoundMsgStop, sound.channel());
  }
  if ((sound.changed() || loaded) && !file.empty()) {
    int64_t level = sound.level();
    if (!sound.fixed_level()) level = level * GetVoiceGroupVolume(file.c_str()) / 100;
    Send(sound_task_, kSoundMsgSetVolume, sound.channel(), static_cast<intptr_t>(level));
    Send(sound_task_, kSoundMsgSetPan, sound.channel(), sound.pan());
    sound.SetChanged(0);
  }
  if (play_state_changed) {
    if (sound.play_requested() && voice) {
      if (sound.enabled()) Send(sound_task_, kSoundMsgPlay, sound.channel(), sound.loop_count());
      started = true;
    } else if (sound.play_requested() || sound.stop_requested()) {
      Send(sound_task_, kSoundMsgStop, sound.channel());
    }
    sound.TakePlayStateChanged();
  }
  // Without a channel a play request cannot be kept.
  if (sound.play_requested() && sound.channel() == -1) sound.RequestStop();
  record.channel = sound.channel();
  record.event_flag = sound.event_flag();
  // Last: the PLAY block may change or delete the sound.
  if (started) context_.OnSoundStarted(&sound);
}

void qnFERealiser::CheckSoundsEnded() {
  // The STOP blocks run scripts that may define objects, but realised
  // records change only in RealiseNewObjects and RealiseChanged.
  for (size_t i = 0; i < records_.size(); ++i) {
    const qnFERealisedObject& record = records_[i];
    if (!qn::fe::IsSoundFamily(record.type)) continue;
    const std::string name = record.name.c_str();
    const int32_t index = record.index;
    qnFEScriptObjSound* sound = qn::fe::AsSound(context_.objects().Find(name.c_str(), index));
    if (!sound || !sound->play_requested()) continue;
    const bool voice = IsVoicePlayed(sound->file_name()) != 0;
    const bool ended = voice ? Send(sound_task_, kSoundMsgIsPlaying, sound->channel()) == 0 : sound->loop_count() != 0;
    if (!ended) continue;
    sound->RequestStop();
    context_.RunSoundEvent(index, name.c_str(), qnFESoundEvent::kStop);
  }
}

void qnFERealiser::StopAllSounds() {
  for (const qnFERealisedObject& record : records_)
    if (qn::fe::IsSoundFamily(record.type) && record.channel != -1)
      Send(sound_task_, kSoundMsgUnloadWhenDone, record.channel);
}
