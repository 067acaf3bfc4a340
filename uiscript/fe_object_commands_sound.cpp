// Object commands on sounds and sound tables: playing, the channel and
// type, and the play list's entries, order and position.
#include <string>

#include "uiscript/fe_object_command_args.h"
#include "uiscript/fe_object_command_handlers.h"
#include "uiscript/fe_sound_objects.h"

namespace qn::fe::objcmd {

QN_FE_OBJECT_COMMAND(Play) {
  qnFEScriptObjSound* sound = AsSound(OneElement(context, name, index));
  if (!sound) return 0;
  const qnFECommandArgs args(context, text);
  // Kept optional so that a line without a loop count leaves the sound's present count alone; the
  // event flag, in contrast, is set on each play.
  const std::optional<int32_t> loops = args.OptionalValue(1);
  const int32_t event_flag = args.Value(2, 1);
  sound->RequestPlay();
  if (loops) sound->SetLoopCount(*loops);
  sound->SetEventFlag(event_flag);
  return 0;
}

// The argument is evaluated once, before the walk, so all elements get the same channel; elements
// that are not sounds are passed over.
QN_FE_OBJECT_COMMAND(Channel) {
  const int32_t channel = qnFECommandArgs(context, text).Value(1);
  WalkElements(context, name, index, qnFEWalk::kStop, [&](qnFEScriptObjBase* object) {
    if (qnFEScriptObjSound* sound = AsSound(object)) sound->SetChannel(channel);
    return true;
  });
  return 0;
}

QN_FE_OBJECT_COMMAND(SoundType) {
  const int32_t type = qnFECommandArgs(context, text).Value(1);
  WalkElements(context, name, index, qnFEWalk::kStop, [&](qnFEScriptObjBase* object) {
    if (qnFEScriptObjSound* sound = AsSound(object)) sound->SetSoundType(type);
    return true;
  });
  return 0;
}

QN_FE_OBJECT_COMMAND(SoundTableEntry) {
  const qnFECommandArgs args(context, text);
  const int32_t entry = args.Value(1);
  const std::string file = args.Text(2);
  // Any nonzero value, negative ones too, becomes 1, so the table is given just 0 or 1.
  const int32_t enabled = args.Value(3) != 0 ? 1 : 0;
  WalkElements(context, name, index, qnFEWalk::kSkip, [&](qnFEScriptObjBase* object) {
    if (qnFEScriptObjSndTable* table = AsSndTable(object)) table->SetEntry(entry, file.c_str(), enabled);
    return true;
  });
  return 0;
}

QN_FE_OBJECT_COMMAND(NextEntry) {
  (void)text;
  // Moves one table's position; the command has no arguments to read, and an element that is no
  // sound table is left alone.
  if (qnFEScriptObjSndTable* table = AsSndTable(OneElement(context, name, index))) table->Next();
  return 0;
}

QN_FE_OBJECT_COMMAND(PreviousEntry) {
  (void)text;
  if (qnFEScriptObjSndTable* table = AsSndTable(OneElement(context, name, index))) table->Previous();
  return 0;
}

QN_FE_OBJECT_COMMAND(Repeat) {
  qnFEScriptObjSndTable* table = AsSndTable(OneElement(context, name, index));
  // The argument is evaluated just when there is a table to take it.
  if (table) table->SetRepeat(qnFECommandArgs(context, text).Value(1));
  return 0;
}

// A nonzero argument 1 shuffles with argument 2 as the parameter; 0 puts the order back through
// ResetOrder, and argument 2 is then not read.
QN_FE_OBJECT_COMMAND(Shuffle) {
  qnFEScriptObjSndTable* table = AsSndTable(OneElement(context, name, index));
  if (!table) return 0;
  const qnFECommandArgs args(context, text);
  if (args.Value(1) != 0) {
    table->Shuffle(args.Value(2));
  } else {
    table->ResetOrder();
  }
  return 0;
}

}  // namespace qn::fe::objcmd
