#include "core/desktop_open_refusal.h"

#include <cstdint>
#include <cstdio>

#include "core/util_shell.h"
#include "platform/os/text_codec.h"
#include "platform/ui/message_box.h"
#include "platform/ui/resource_store.h"

namespace qn {
namespace {

// The console's words, and the number of the box's words in the string
// table (resources/strings.txt), where the engine's other texts are.
struct SubjectText {
  OpenSubject subject;
  const char* console;
  int32_t box;
};
constexpr SubjectText kSubjectTexts[] = {
    {OpenSubject::kManual, "the manual", 2100},
    {OpenSubject::kHomePage, "the home page", 2101},
    {OpenSubject::kScriptRequest, "a script's request", 2102},
};

struct RefusalText {
  OpenRefusal refusal;
  const char* console;
  int32_t box;
};
constexpr RefusalText kRefusalTexts[] = {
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

const SubjectText* FindSubject(OpenSubject subject) {
  for (const SubjectText& text : kSubjectTexts) {
    if (text.subject == subject) return &text;
  }
  return nullptr;
}

const RefusalText* FindRefusal(OpenRefusal refusal) {
  for (const RefusalText& text : kRefusalTexts) {
    if (text.refusal == refusal) return &text;
  }
  return nullptr;
}

std::string StringText(int32_t id) {
  std::string utf8;
  pf::FindStringResource(id, utf8);
  return utf8;
}

}  // namespace

const char* OpenSubjectWords(OpenSubject subject) {
  const SubjectText* text = FindSubject(subject);
  return text ? text->console : "";
}

const char* OpenRefusalWords(OpenRefusal refusal) {
  const RefusalText* text = FindRefusal(refusal);
  return text ? text->console : "";
}

std::string OpenRefusalBoxText(OpenSubject subject, OpenRefusal refusal) {
  const SubjectText* what = FindSubject(subject);
  const RefusalText* why = FindRefusal(refusal);
  std::string box = what ? StringText(what->box) : std::string();
  if (why) box += "\n" + StringText(why->box);
  return box;
}

void TellOpenRefusal(pf::HWND owner, OpenSubject subject, OpenRefusal refusal, const std::string& console) {
  std::fprintf(stderr, "qvr: %s\n", console.c_str());
  pf::MessageBox(owner, pf::Utf8ToSjisLossy(OpenRefusalBoxText(subject, refusal)), GetShellExecuteErrorCaption(),
                 pf::MB_OK);
}

}  // namespace qn
