#include "core/desktop_document.h"

#include "platform/os/ascii_case.h"
#include "platform/os/game_name.h"
#include "platform/ui/desktop_content_type.h"

namespace qn {
namespace {

// Name endings of programs, scripts, installers and application references
// that an opener would run, install or follow. Refused by name whatever the
// local MIME database knows of them: a database without a type for one reads
// its text as plain text, and an opener with an association for it (a
// compatibility layer's) runs it.
constexpr std::string_view kProgramEndings[] = {
    // Programs and scripts of the games' original system.
    ".exe",
    ".com",
    ".bat",
    ".cmd",
    ".pif",
    ".scr",
    ".cpl",
    ".hta",
    ".vbs",
    ".vbe",
    ".vb",
    ".js",
    ".jse",
    ".wsf",
    ".wsh",
    ".ws",
    ".wsc",
    ".sct",
    ".shb",
    ".shs",
    ".ps1",
    ".psm1",
    ".psd1",
    ".ps1xml",
    ".psc1",
    ".msh",
    ".msh1",
    ".msh2",
    ".mshxml",
    ".msh1xml",
    ".msh2xml",
    ".gadget",
    ".jar",
    ".jnlp",
    // Its installers, packages and application references.
    ".msi",
    ".msp",
    ".mst",
    ".msu",
    ".appx",
    ".appxbundle",
    ".msix",
    ".msixbundle",
    ".appinstaller",
    ".vsix",
    ".xbap",
    ".application",
    ".appref-ms",
    ".settingcontent-ms",
    // Its links, shortcuts, settings files and shell commands.
    ".lnk",
    ".url",
    ".website",
    ".scf",
    ".inf",
    ".reg",
    ".library-ms",
    ".searchconnector-ms",
    // Shell scripts and programs of this system and of the other one games
    // come from.
    ".sh",
    ".bash",
    ".csh",
    ".tcsh",
    ".ksh",
    ".zsh",
    ".fish",
    ".command",
    ".tool",
    ".py",
    ".pl",
    ".run",
    ".desktop",
    ".appimage",
};

constexpr std::string_view kUtf8ByteOrderMark = "\xEF\xBB\xBF";

// The content types of documents: plain and marked-up text, web pages, PDF,
// and every picture, sound and video.
constexpr std::string_view kDocumentTypes[] = {
    "text/plain", "text/html", "application/xhtml+xml", "text/markdown", "text/x-readme", "application/pdf",
};
constexpr std::string_view kDocumentMedia[] = {"image/", "audio/", "video/"};

// What a document's bytes alone may be read as besides a document: XML (a
// web page that starts with an XML declaration), an Ogg stream (a sound or a
// video), bytes nothing is known about, and no bytes at all.
constexpr std::string_view kNeutralContent[] = {
    "application/xml",
    "application/ogg",
    pf::kUnknownContentType,
    pf::kEmptyContentType,
};

bool IsDocumentType(std::string_view type) {
  for (const std::string_view document : kDocumentTypes) {
    if (type == document) return true;
  }
  for (const std::string_view media : kDocumentMedia) {
    if (type.starts_with(media) && type.size() > media.size()) return true;
  }
  return false;
}

bool IsNeutralContent(std::string_view type) {
  for (const std::string_view neutral : kNeutralContent) {
    if (type == neutral) return true;
  }
  return false;
}

// The name with the file's bytes, as the desktop reads them.
OpenRefusal JudgeName(std::string_view name, std::string_view head, std::string& type) {
  if (HasProgramEnding(name)) return OpenRefusal::kProgram;
  const pf::ContentTypeGuess guess = pf::GuessDesktopContentType(name, head);
  type = guess.type;
  if (guess.uncertain || guess.type == pf::kUnknownContentType) return OpenRefusal::kUnknownKind;
  return IsDocumentType(guess.type) ? OpenRefusal::kNone : OpenRefusal::kNoDocument;
}

}  // namespace

bool HasProgramEnding(std::string_view name) {
  for (const std::string_view ending : kProgramEndings) {
    if (name.size() >= ending.size() && pf::EqualIgnoringAsciiCase(name.substr(name.size() - ending.size()), ending))
      return true;
  }
  return false;
}

bool StartsAsProgram(std::string_view head) {
  if (head.starts_with(kUtf8ByteOrderMark)) head.remove_prefix(kUtf8ByteOrderMark.size());
  return head.starts_with(
             "\x7F"
             "ELF") ||
         head.starts_with("#!") || head.starts_with("MZ");
}

OpenRefusal JudgeOpenTarget(const pf::ShellOpenTarget& target, std::string* detail) {
  if (target.is_folder) return OpenRefusal::kNone;
  if (target.executable) return OpenRefusal::kExecutableFile;
  if (StartsAsProgram(target.head)) return OpenRefusal::kProgram;
  const std::string_view read_name = pf::WithoutTrailingDotsAndSpaces(target.name);
  // A name of dots and spaces alone names nothing there.
  if (read_name.empty()) return OpenRefusal::kUnknownKind;
  const std::string_view names[] = {target.name, read_name};
  std::string named_types[2];
  for (size_t i = 0; i < 2; ++i) {
    const OpenRefusal refusal = JudgeName(names[i], target.head, named_types[i]);
    if (refusal != OpenRefusal::kNone) {
      if (detail) *detail = named_types[i];
      return refusal;
    }
  }
  // The bytes alone, as an opener that reads no name takes them: a document,
  // nothing in particular, or what the name says more precisely (a web page's
  // bytes may read as plain text).
  const pf::ContentTypeGuess content = pf::GuessDesktopContentType({}, target.head);
  if (IsDocumentType(content.type) || IsNeutralContent(content.type)) return OpenRefusal::kNone;
  bool named_more_precisely = true;
  for (const std::string& named : named_types) named_more_precisely &= pf::IsContentTypeA(named, content.type);
  if (named_more_precisely) return OpenRefusal::kNone;
  if (detail) *detail = content.type;
  return OpenRefusal::kNoDocument;
}

}  // namespace qn
