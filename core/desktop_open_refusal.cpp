/*
 * Turns a subject and a refusal into words through two constant tables. Each row pairs an enum
 * value with a fixed English phrase for the console and a string-table number for the box, which
 * is looked up only when the box's text is built. TellOpenRefusal takes the finished console line
 * from its caller but composes the box from the two enum values.
 */
#include "core/desktop_open_refusal.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>

#include "core/util_shell.h"
#include "platform/os/console_note.h"
#include "platform/os/text_codec.h"
#include "platform/ui/message_box.h"
#include "platform/ui/resource_store.h"

namespace qn {
namespace {

// The console's words, and the number of the box's words in the string
// table (resources/strings.txt), where the engine's other texts are.
template <typename Key>
struct TextRow {
  Key key;
  const char* console;
  int32_t box;
};

constexpr TextRow<OpenSubject> kSubjectTexts[] = {
    {OpenSubject::kManual, "the manual", 2100},
    {OpenSubject::kHomePage, "the home page", 2101},
    {OpenSubject::kScriptRequest, "a script's request", 2102},
};

// Rows are found by key, so their order is free. kNone has no row: its words are "" and a box
// built for it holds the subject line alone.
constexpr TextRow<OpenRefusal> kRefusalTexts[] = {
    {OpenRefusal::kControlCharacters, "it holds control characters", 2110},
    {OpenRefusal::kNotText, "it is no text", 2111},
    {OpenRefusal::kOutsideTheGame, "it is not in the game folder", 2112},
    {OpenRefusal::kOutsideGameAndSave, "it is not in the game folder or the save folder", 2113},
    {OpenRefusal::kLinkLoop, "its way meets a loop of links", 2114},
    {OpenRefusal::kProgram, "programs are not started", 2115},
    {OpenRefusal::kExecutableFile, "it is marked as a program (an execute bit)", 2116},
    {OpenRefusal::kNoDocument, "it is no document (text, web page, PDF, picture, sound, video or folder)", 2117},
    {OpenRefusal::kUnknownKind, "what kind of file it is cannot be told", 2118},
    {OpenRefusal::kChanged, "it changed while it was looked at", 2119},
    {OpenRefusal::kNotWebOrMail, "only http, https and mailto addresses are opened", 2120},
    {OpenRefusal::kMailAttachment,
     "a mail's field other than to, cc, bcc, subject, body and in-reply-to may attach a file", 2121},
};

// The array is taken by reference so that N is deduced. The returned pointer leads into a constant
// table and stays valid; a key without a row gives null, which callers must test.
template <typename Key, size_t N>
const TextRow<Key>* FindTextRow(const TextRow<Key> (&rows)[N], Key key) {
  for (const TextRow<Key>& row : rows) {
    if (row.key == key) return &row;
  }
  return nullptr;
}

// The lookup's result is not examined; a lookup that writes nothing yields an empty string.
std::string StringText(int32_t id) {
  std::string utf8;
  pf::FindStringResource(id, utf8);
  return utf8;
}

}  // namespace

const char* OpenSubjectWords(OpenSubject subject) {
  const auto* row = FindTextRow(kSubjectTexts, subject);
  return row ? row->console : "";
}

// These words stand apart from kSubjectTexts, so a new OpenSubject needs a case here as well as a
// row there. The final return covers values outside the enum.
const char* OpenSubjectWordsForPlayer(OpenSubject subject) {
  switch (subject) {
    case OpenSubject::kManual: return "マニュアル";
    case OpenSubject::kHomePage: return "ホームページ";
    case OpenSubject::kScriptRequest: return "スクリプトから求められたファイルまたはアドレス";
  }
  return "";
}

const char* OpenRefusalWords(OpenRefusal refusal) {
  const auto* row = FindTextRow(kRefusalTexts, refusal);
  return row ? row->console : "";
}

std::string OpenRefusalBoxText(OpenSubject subject, OpenRefusal refusal) {
  const auto* what = FindTextRow(kSubjectTexts, subject);
  const auto* why = FindTextRow(kRefusalTexts, refusal);
  std::string box = what ? StringText(what->box) : std::string();
  // The line break comes only with a reason. kManual with kProgram gives text 2100, a line break,
  // then text 2115.
  if (why) {
    box += '\n';
    box += StringText(why->box);
  }
  return box;
}

void TellOpenRefusal(pf::HWND owner, OpenSubject subject, OpenRefusal refusal, const std::string& console) {
  // The text goes through "%s" because it may contain '%', as encoded addresses do, which must not
  // be read as a format.
  pf::ConsoleNote("%s", console.c_str());
  pf::MessageBox(owner, pf::Utf8Text(OpenRefusalBoxText(subject, refusal)), pf::Utf8Text("エラー"), pf::MB_OK);
}

}  // namespace qn
