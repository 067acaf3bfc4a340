#include "core/game_file_report.h"

#include <cstdio>
#include <mutex>
#include <set>
#include <string>

#include "core/file_manager.h"
#include "core/file_stream.h"
#include "platform/os/console_note.h"
#include "platform/os/game_name_parts.h"
#include "platform/os/text_codec.h"

namespace qn {

namespace {

// Enough for every file of a game; the set only keeps the console readable.
constexpr size_t kMaxReportedFiles = 4096;

std::mutex g_reported_mutex;
std::set<std::string>* g_reported = nullptr;  // made on first use, kept to the end
bool g_reported_full = false;

}  // namespace

void ReportUnusableGameFile(const char* kind, const char* name, std::string_view reason) {
  // An empty name asks for no file (a game without a cursor picture, say).
  if (!name || !*name) return;
  const std::string file = pf::SjisToUtf8Lossy(name);
  {
    std::lock_guard<std::mutex> lock(g_reported_mutex);
    if (!g_reported) g_reported = new std::set<std::string>();
    if (g_reported_full) return;
    if (g_reported->size() >= kMaxReportedFiles) {
      g_reported_full = true;
      pf::ConsoleNote("more files cannot be used; they are not listed");
      return;
    }
    if (!g_reported->insert(std::string(kind ? kind : "") + '\n' + file).second) return;
  }
  pf::ConsoleNote("%s \"%s\" cannot be used: %.*s", kind ? kind : "file", file.c_str(), static_cast<int>(reason.size()),
                  reason.data());
}

std::string UnreadableFileReason(const char* name) {
  if (ResourceFileExists(name)) return "it cannot be read, or it is too large";
  std::string archive = ArchiveFaultReason(name);
  return archive.empty() ? "not found in the game's files" : archive;
}

std::string ArchiveFaultReason(const char* name) {
  const qnFileManager* manager = qnFileManager::Instance();
  if (!manager || !name) return {};
  const qnArchiveFault fault = manager->FindArchiveFault(name);
  const std::string archive = "the archive \"" + pf::SjisToUtf8Lossy(fault.archive) + "\" ";
  switch (fault.kind) {
    case qnArchiveFault::Kind::kEntryCutShort: return archive + "is damaged: it was cut short before this file";
    case qnArchiveFault::Kind::kArchiveDamaged: return archive + "is damaged, or not an archive qvr reads";
    case qnArchiveFault::Kind::kArchiveMissing: return archive + "is missing from the game folder";
    case qnArchiveFault::Kind::kNone: break;
  }
  return {};
}

namespace {

// Looked at beneath the game folder, as the archive is opened: a link out of
// it is missing, whatever lies where it leads.
bool ArchiveFileExists(const char* name) {
  qnFile file;
  return name && file.Exists(name) == 1;
}

}  // namespace

void ReportUnmountedArchive(const char* name, const char* alternate_folder, int32_t category, bool required) {
  // A name that leads out of the game folder was refused, and told, by the
  // mount: nothing is looked for where it leads, nor told twice.
  if (!name || WhyMountNameIsRefused(name, false)) return;
  bool there = ArchiveFileExists(name);
  if (!there && alternate_folder && *alternate_folder && name) {
    there = ArchiveFileExists(pf::JoinGameName(alternate_folder, name).c_str());
  }
  pf::ConsoleNote("archive \"%s\" (startup.xml INT/int%02d) cannot be used: %s; %s",
                  pf::SjisToUtf8Lossy(name ? name : "").c_str(), static_cast<int>(category),
                  there ? "damaged, or not an archive qvr reads" : "not found in the game folder",
                  required ? "the game cannot start without it" : "the files in it will be missing");
}

}  // namespace qn
