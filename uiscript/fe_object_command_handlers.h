// The handlers of the object command table, one per row, grouped in files by
// the objects they act on. Each takes (context, line, object name, element
// index or -1 for every element) and answers 0.
#pragma once

#include <cstdint>

class qnFEScriptContext;

#define QN_FE_OBJECT_COMMAND(handler) \
  int32_t handler(qnFEScriptContext* context, const char* text, const char* name, int32_t index)

namespace qn::fe::objcmd {

// Image objects (fe_object_commands_image.cpp).
QN_FE_OBJECT_COMMAND(SetId);
QN_FE_OBJECT_COMMAND(GetId);
QN_FE_OBJECT_COMMAND(Load);
QN_FE_OBJECT_COMMAND(SetCellTable);
QN_FE_OBJECT_COMMAND(Copy);
QN_FE_OBJECT_COMMAND(Reference);
QN_FE_OBJECT_COMMAND(SetAnimationFile);
QN_FE_OBJECT_COMMAND(Animation);
QN_FE_OBJECT_COMMAND(PlaneLink);
QN_FE_OBJECT_COMMAND(Tone);
QN_FE_OBJECT_COMMAND(CoordinateMode);

// Sizes, places and visibility (fe_object_commands_layout.cpp).
QN_FE_OBJECT_COMMAND(Size);
QN_FE_OBJECT_COMMAND(GetSize);
QN_FE_OBJECT_COMMAND(GetPosition);
QN_FE_OBJECT_COMMAND(GetAbsolutePosition);
QN_FE_OBJECT_COMMAND(Display);
QN_FE_OBJECT_COMMAND(Clip);
QN_FE_OBJECT_COMMAND(KeyPosition);

// Seen-image lists (fe_object_commands_list.cpp).
QN_FE_OBJECT_COMMAND(LoadList);
QN_FE_OBJECT_COMMAND(LoadSeenList);

// Buttons (fe_object_commands_button.cpp).
QN_FE_OBJECT_COMMAND(Enable);
QN_FE_OBJECT_COMMAND(Lock);
QN_FE_OBJECT_COMMAND(KeyBlock);
QN_FE_OBJECT_COMMAND(Attach);
QN_FE_OBJECT_COMMAND(SetActive);
QN_FE_OBJECT_COMMAND(NoActive);

// Sounds (fe_object_commands_sound.cpp).
QN_FE_OBJECT_COMMAND(Play);
QN_FE_OBJECT_COMMAND(Channel);
QN_FE_OBJECT_COMMAND(SoundType);
QN_FE_OBJECT_COMMAND(SoundTableEntry);
QN_FE_OBJECT_COMMAND(NextEntry);
QN_FE_OBJECT_COMMAND(PreviousEntry);
QN_FE_OBJECT_COMMAND(Repeat);
QN_FE_OBJECT_COMMAND(Shuffle);

// Panels (fe_object_commands_panel.cpp).
QN_FE_OBJECT_COMMAND(DisplayItems);
QN_FE_OBJECT_COMMAND(UserFont);
QN_FE_OBJECT_COMMAND(PanelType);
QN_FE_OBJECT_COMMAND(SetSave);
QN_FE_OBJECT_COMMAND(GetFlag);

// Scroll bars, sliders, table objects and every type
// (fe_object_commands_table.cpp).
QN_FE_OBJECT_COMMAND(Page);
QN_FE_OBJECT_COMMAND(Max);
QN_FE_OBJECT_COMMAND(Exist);
QN_FE_OBJECT_COMMAND(ToneTable);
QN_FE_OBJECT_COMMAND(GetToneTable);
QN_FE_OBJECT_COMMAND(Delete);
QN_FE_OBJECT_COMMAND(Draw);
QN_FE_OBJECT_COMMAND(Wipe);

// Motions (fe_motion_commands.cpp).
QN_FE_OBJECT_COMMAND(Position);
QN_FE_OBJECT_COMMAND(Colour);
QN_FE_OBJECT_COMMAND(Blend);
QN_FE_OBJECT_COMMAND(Arc);
QN_FE_OBJECT_COMMAND(ContinuingArc);
QN_FE_OBJECT_COMMAND(Pendulum);
QN_FE_OBJECT_COMMAND(ContinuingPendulum);
QN_FE_OBJECT_COMMAND(Stop);

}  // namespace qn::fe::objcmd
