// Why something a game names was not handed to the desktop's opener, and how
// the player is told: a line on the console in English, and a box in the
// engine's language that names what was refused (the manual, the home page,
// a script's request) and why.
#pragma once

#include <string>

#include "platform/ui/ui_types.h"

namespace qn {

enum class OpenRefusal {
  kNone,
  kControlCharacters,   // the name or address holds a control character
  kNotText,             // it cannot be read as text
  kOutsideTheGame,      // it leads out of the game folder (or is an address where a file belongs)
  kOutsideGameAndSave,  // it leads out of both the game folder and the save folder
  kLinkLoop,            // its way meets a loop of links
  kProgram,             // a program's or script's name or head
  kExecutableFile,      // a file with an execute bit, which an opener may run
  kNoDocument,          // the desktop takes it for something other than a document
  kUnknownKind,         // the desktop cannot tell what it is
  kChanged,             // it changed between the look and the hand-over
  kNotWebOrMail,        // an address of another scheme than http, https and mailto
  kMailAttachment,      // a mail address with a field that may attach a file
};

// Who asked for it, as the player knows it.
enum class OpenSubject { kManual, kHomePage, kScriptRequest };

// The console's words (English): "the manual", "it is not in the game
// folder".
const char* OpenSubjectWords(OpenSubject subject);
// The box's words (Japanese, UTF-8) for the same: "マニュアル".
const char* OpenSubjectWordsForPlayer(OpenSubject subject);
const char* OpenRefusalWords(OpenRefusal refusal);

// The box's text (UTF-8): what was not opened, then why.
std::string OpenRefusalBoxText(OpenSubject subject, OpenRefusal refusal);

// Tells the player that what `subject` asked for was refused: the box over
// `owner` (caption "エラー"), and `console` (UTF-8, without "qvr: ") on the
// console first.
void TellOpenRefusal(pf::HWND owner, OpenSubject subject, OpenRefusal refusal, const std::string& console);

}  // namespace qn
