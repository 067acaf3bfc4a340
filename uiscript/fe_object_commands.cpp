/*
 * Ties each command word to the function that carries it out, and finds the row for a word by a
 * linear search. The rows live in static storage, so a returned pointer stays valid for the whole
 * run. The search depends on the closing row with its null handler: a new command goes above that
 * row, since nothing below it is ever reached.
 */
#include "uiscript/fe_object_commands.h"

#include <cstring>

#include "uiscript/fe_object_command_handlers.h"

// In the order scripts have always been matched against.
const qnFEObjectCommandRow qnFEObjectCommandTable[] = {
    {"setid", qn::fe::objcmd::SetId},
    {"getid", qn::fe::objcmd::GetId},
    {"enable", qn::fe::objcmd::Enable},
    {"disp", qn::fe::objcmd::Display},
    {"draw", qn::fe::objcmd::Draw},
    {"wipe", qn::fe::objcmd::Wipe},
    {"getpos", qn::fe::objcmd::GetPosition},
    {"stop", qn::fe::objcmd::Stop},
    {"blend", qn::fe::objcmd::Blend},
    {"load", qn::fe::objcmd::Load},
    {"play", qn::fe::objcmd::Play},
    {"copy", qn::fe::objcmd::Copy},
    {"delete", qn::fe::objcmd::Delete},
    {"size", qn::fe::objcmd::Size},
    {"color", qn::fe::objcmd::Colour},
    {"noact", qn::fe::objcmd::NoActive},
    {"sndtbl", qn::fe::objcmd::SoundTableEntry},
    {"next", qn::fe::objcmd::NextEntry},
    {"rev", qn::fe::objcmd::PreviousEntry},
    {"repeat", qn::fe::objcmd::Repeat},
    {"shuffle", qn::fe::objcmd::Shuffle},
    {"settbl", qn::fe::objcmd::SetCellTable},
    {"loadlist", qn::fe::objcmd::LoadList},
    {"loadlist2", qn::fe::objcmd::LoadSeenList},
    {"dispid", qn::fe::objcmd::DisplayItems},
    {"ptype", qn::fe::objcmd::PanelType},
    {"setsave", qn::fe::objcmd::SetSave},
    {"pos", qn::fe::objcmd::Position},
    {"pl", qn::fe::objcmd::PlaneLink},
    {"getpos2", qn::fe::objcmd::GetAbsolutePosition},
    {"setact", qn::fe::objcmd::SetActive},
    {"page", qn::fe::objcmd::Page},
    {"getsize", qn::fe::objcmd::GetSize},
    {"ref", qn::fe::objcmd::Reference},
    {"clip", qn::fe::objcmd::Clip},
    {"lock", qn::fe::objcmd::Lock},
    {"exist", qn::fe::objcmd::Exist},
    {"max", qn::fe::objcmd::Max},
    {"keypos", qn::fe::objcmd::KeyPosition},
    {"attach", qn::fe::objcmd::Attach},
    {"getflag", qn::fe::objcmd::GetFlag},
    {"arc", qn::fe::objcmd::Arc},
    {"mcarc", qn::fe::objcmd::ContinuingArc},
    {"userfont", qn::fe::objcmd::UserFont},
    {"channel", qn::fe::objcmd::Channel},
    {"stype", qn::fe::objcmd::SoundType},
    {"tone", qn::fe::objcmd::Tone},
    {"tonetbl", qn::fe::objcmd::ToneTable},
    {"gettonetbl", qn::fe::objcmd::GetToneTable},
    {"coordmode", qn::fe::objcmd::CoordinateMode},
    {"pend", qn::fe::objcmd::Pendulum},
    {"mcpend", qn::fe::objcmd::ContinuingPendulum},
    {"setanm", qn::fe::objcmd::SetAnimationFile},
    {"anm", qn::fe::objcmd::Animation},
    {"keyblock", qn::fe::objcmd::KeyBlock},
    {"", nullptr},
};

// Null stands both for a null word and for a word without a row, so callers need only one test
// before they use the handler.
const qnFEObjectCommandRow* FindFEObjectCommand(const char* word) {
  if (!word) return nullptr;
  // The loop ends on the handler, not on the name, so every real row needs a non-null handler or
  // it would hide the rows after it. An empty word gives null: the closing row has an empty name
  // too, but it is never compared. Whole names are compared, so "getpos2" passes the "getpos" row
  // and goes on to its own.
  for (const qnFEObjectCommandRow* row = qnFEObjectCommandTable; row->handler; ++row)
    if (std::strcmp(row->name, word) == 0) return row;
  return nullptr;
}
