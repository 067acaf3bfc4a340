// The keys of the two settings files and how they map onto the settings
// record: startup.xml (the game authors' file, read only) and setup.xml (the
// player's file, read at start-up and written back).
//
// A key that exists replaces its field even when its text is empty (0 or "");
// a missing key leaves the field as it is, except for the keys with a fixed
// value when absent. Numbers are stored in the width of their field (a byte
// field keeps the low 8 bits); texts are cut to their field on a character
// boundary. Screen and window sizes are the exception: a value outside
// 1-65535 is replaced by the default size and, when `report` is given,
// described there in a line of its own ("WINDOW/width 100000 is out of
// range; 800 is used").
#pragma once

#include <cstddef>
#include <string>

#include "core/settings.h"

class qnXmlDocument;

namespace qn {

// Reads every startup.xml key into the record, in the order the authors'
// file is defined (game, display, player groups). FOLDER/save is not stored:
// its text (or the current save folder when absent) goes to
// `save_folder_source` for macro expansion by the caller; manual_found is
// left to the caller too, which can test the file. A FOLDER/save whose text
// has a letter Shift-JIS lacks is no folder the engine can name: the source
// is then the current save folder, and `save_folder_unreadable` (when given)
// receives the text as the file spells it (UTF-8), for the caller to tell.
void ReadStartupKeys(const qnXmlDocument& doc, qnSettings& settings, char* save_folder_source,
                     size_t save_folder_capacity, std::string* report = nullptr,
                     std::string* save_folder_unreadable = nullptr);

// Reads the setup.xml keys (display, then player values). Button keys are
// taken only for buttons that are enabled.
void ReadSetupKeys(const qnXmlDocument& doc, qnSettings& settings, std::string* report = nullptr);

// Writes the setup.xml keys in the file's section and key order.
void WriteSetupKeys(qnXmlDocument& doc, const qnSettings& settings);

}  // namespace qn
