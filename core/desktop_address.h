// The addresses a game may have the desktop open: a web page (http, https)
// or a new mail (mailto), never a file by address or any other scheme, and
// never a mail that some mail program would take as told to attach a file.
#pragma once

#include <string>
#include <string_view>

#include "core/desktop_open_refusal.h"

namespace qn {

// "name:" with a name of two characters or more: an address of some kind
// (one letter and a colon is a drive).
bool HasAddressScheme(std::string_view text);
// An http, https or mailto address with something after the scheme.
bool IsOpenableAddress(std::string_view text);
bool HasControlCharacter(std::string_view text);

// A mailto address (UTF-8) whose query holds a field other than those that
// only fill in the mail (to, cc, bcc, subject, body, in-reply-to): some mail
// programs take "attach", "attachment" and the like as a file to attach, and
// no list of such names is complete. The names are compared without regard
// to letter case and after %-decoding, and the query is read as each kind of
// mail program reads it: fields split at '&' or ';', the address taken as
// written and %-decoded once.
bool MailAddressMayAttachAFile(std::string_view address);

// Whether `address` (Shift-JIS, as the game wrote it) may be handed to the
// opener: kNone, with its UTF-8 form in `utf8`, when it may.
OpenRefusal JudgeAddress(std::string_view address, std::string& utf8);

}  // namespace qn
