/*
 * Mounts archives at start-up into a fixed table of slots, and turns resource names into paths,
 * streams or whole buffers. Mount fills one slot or hands a list archive to MountList, which calls
 * Mount again for its lines; patch archives go into a separate list sorted by number. Searches
 * then walk those tables through Lookup without a lock, so mounting must be over before other
 * threads read. The free functions reach the manager through one global pointer, which the
 * constructor sets and the destructor clears.
 */
#include "core/file_manager.h"

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstring>
#include <optional>
#include <string_view>

#include "core/mem_file.h"
#include "core/shared_buffer.h"
#include "core/text_field.h"
#include "core/util_text.h"
#include "platform/os/console_note.h"
#include "platform/os/fs_file_beneath.h"
#include "platform/os/fs_info.h"
#include "platform/os/fs_path.h"
#include "platform/os/game_name.h"
#include "platform/os/game_name_parts.h"
#include "platform/os/text_codec.h"

namespace {

std::atomic<qnFileManager*> g_file_manager{nullptr};

// List archive lines name an override folder of at most 63 bytes and an
// archive of at most 31.
constexpr size_t kListFolderMax = 63;
constexpr size_t kListArchiveNameMax = 31;

// Mounts happen once, at start-up: a refused name is told once.
void ReportRefusedMountName(const std::string& name, const char* why, const char* archive) {
  // A null archive means the refused name is the archive's own, not its folder's.
  if (archive) {
    pf::ConsoleNote("folder \"%s\" of the archive \"%s\" refused: %s", pf::SjisToUtf8Lossy(name).c_str(),
                    pf::SjisToUtf8Lossy(archive).c_str(), why);
  } else {
    pf::ConsoleNote("archive \"%s\" refused: %s", pf::SjisToUtf8Lossy(name).c_str(), why);
  }
}

}  // namespace

namespace qn {

const char* WhyMountNameIsRefused(std::string_view name, bool folder) {
  const std::optional<pf::GameName> split = pf::SplitGameName(name);
  if (!split) return "it is no name of a file";
  if (split->start() != pf::GameNameStart::kRelative) return "it is outside the game folder";
  if (split->climbs()) return "it climbs out of the game folder";
  // A name without parts passes for a folder, since overrides may lie in the game folder itself,
  // but an archive needs a file name.
  if (!folder && split->parts().empty()) return "it names the game folder itself";
  return nullptr;
}

}  // namespace qn

void DeleteNameSet(qnNameSet* set) { delete set; }

qnFileManager::qnFileManager() { g_file_manager.store(this); }

qnFileManager::~qnFileManager() {
  qnFileManager* self = this;
  // Clears the pointer only while it still names this object, so a manager registered later stays
  // reachable.
  g_file_manager.compare_exchange_strong(self, nullptr);
}

qnFileManager* qnFileManager::Instance() { return g_file_manager.load(); }

// The name seed is set before the caller opens the archive. The caller owns the result and wraps
// it in a unique_ptr.
qnArchive* qnFileManager::NewArchive() const {
  auto* archive = new qnArchive();
  std::string code = GetConfig().GetGameCode();
  archive->SetNameSeed(code.c_str());
  return archive;
}

qnArchive* qnFileManager::SlotArchive(int32_t slot) const {
  // Takes the -1 a failed mount leaves in a list entry; a taken slot without an archive gives null
  // too.
  if (slot < 0 || slot >= kFileManagerSlotCount) return nullptr;
  return slots_[static_cast<size_t>(slot)].archive.get();
}

int32_t qnFileManager::FirstFreeSlot() const {
  for (int32_t i = 0; i < kFileManagerSlotCount; ++i) {
    if (!slots_[static_cast<size_t>(i)].taken) return i;
  }
  return -1;
}

int32_t qnFileManager::Mount(const char* mount_name, const char* ext, const char* folder,
                             const char* alternate_folder) {
  int32_t index = FirstFreeSlot();
  if (index < 0 || !mount_name) return -1;
  Slot& slot = slots_[static_cast<size_t>(index)];
  // Taken before any check, so a failed mount uses up its index. FindArchiveFault relies on this:
  // it looks for the slot by mount_name and reads mount_error from it.
  slot.taken = true;
  slot.mount_name = mount_name;
  slot.folder = folder ? folder : "";
  // The archive and its folder are names of the game folder, whether the
  // game's settings or a list archive give them: one that leads out of it is
  // refused before anything is looked at, and its folder is never used.
  const char* folder_refused = slot.folder.empty() ? nullptr : qn::WhyMountNameIsRefused(slot.folder, true);
  if (folder_refused) ReportRefusedMountName(slot.folder, folder_refused, mount_name);
  // A refused or absent folder only switches off the override; the archive is still mounted. An
  // empty folder means the game folder and counts as usable.
  slot.folder_usable = slot.folder.empty() || (!folder_refused && IsFolder(slot.folder.c_str()));
  if (const char* refused = qn::WhyMountNameIsRefused(mount_name, false)) {
    ReportRefusedMountName(mount_name, refused, nullptr);
    // mount_error is still kNone here, so NoteSlotFault reports no fault for a refused name.
    return -1;
  }

  // The list's own slot stays taken without an archive, and its lines take further slots.
  if (HasExtensionNoCase(mount_name, "lst")) return MountList(index, mount_name, ext, alternate_folder);

  std::unique_ptr<qnArchive> archive(NewArchive());
  bool opened = archive->Open(mount_name) != 0;
  slot.mount_error = archive->open_error();
  if (!opened && alternate_folder && *alternate_folder) {
    // The disc's root, which the boot checks found on this machine: the
    // engine's own folder, below which the archive's name stays.
    const std::string path = pf::JoinGameName(alternate_folder, mount_name);
    // The first result is replaced only by something more telling: damaged in the game folder and
    // not found here stays damaged, while not found first and damaged here becomes damaged.
    opened = archive->Open(path.c_str()) != 0;
    // A file found in either place that does not read is damaged, not missing.
    if (archive->open_error() != qn::ArchiveOpenError::kNotFound) slot.mount_error = archive->open_error();
  }
  if (!opened) return -1;
  slot.archive = std::move(archive);
  return index;
}

// Returns the list's own slot even when some of its lines fail to mount. An empty list file
// succeeds with no entries; one that cannot be read in full gives -1.
int32_t qnFileManager::MountList(int32_t slot, const char* mount_name, const char* ext, const char* alternate_folder) {
  qnFile list;
  if (!list.Open(mount_name, kFileReadExisting)) return -1;
  int32_t size = list.GetSize();
  if (size < 0) return -1;
  std::string text(static_cast<size_t>(size), '\0');
  if (size > 0 && list.Read(text.data(), static_cast<uint32_t>(size)) != size) return -1;
  list.Close();
  text.resize(strnlen(text.c_str(), text.size()));  // the text ends at a NUL, as a C text would

  lists_.push_back({mount_name, {}});
  // An index, not a reference: a line may name another list, whose MountList call grows lists_ and
  // may move its elements. Such nesting ends at the latest when the slots run out.
  size_t record = lists_.size() - 1;
  std::vector<char> buffer(text.size() + 1);  // room for any line of the text
  for (const char* p = qn::ReadTextLine(text.c_str(), buffer.data(), buffer.size()); p;
       p = qn::ReadTextLine(p, buffer.data(), buffer.size())) {
    std::string line = buffer.data();
    ListEntry entry;
    size_t slash = line.find('/');
    // "voice/v1.int" gives folder "voice" and archive "v1.int". Without a slash the whole line is
    // the folder, and Mount refuses the empty archive name, leaving slot -1 while the folder can
    // still serve.
    entry.folder = line.substr(0, slash);
    if (slash != std::string::npos) entry.archive_name = line.substr(slash + 1);
    // A line whose parts are longer than their fields is no entry.
    if (entry.folder.size() > kListFolderMax || entry.archive_name.size() > kListArchiveNameMax) continue;
    entry.slot = Mount(entry.archive_name.c_str(), ext, entry.folder.c_str(), alternate_folder);
    // Unlike folder_usable in Mount, an empty folder counts as absent here, so the list search
    // does not fall back to the game folder.
    entry.folder_exists =
        !entry.folder.empty() && !qn::WhyMountNameIsRefused(entry.folder, true) && IsFolder(entry.folder.c_str());
    lists_[record].entries.push_back(std::move(entry));
  }
  return slot;
}

qnArchive* qnFileManager::MountPatch(const char* file_name, uint32_t number) {
  if (!file_name) return nullptr;
  std::unique_ptr<qnArchive> archive(NewArchive());
  if (!archive->Open(file_name)) return nullptr;
  // Stays valid after the sort, which moves the owning pointers and not the archives.
  qnArchive* result = archive.get();
  patches_.push_back({std::move(archive), number});
  // PatchHolding takes the first archive with the entry, so this order decides which patch wins.
  // Numbers 2, 10, 2 become 10, 2, 2, the two equal ones in mount order.
  std::stable_sort(patches_.begin(), patches_.end(),
                   [](const Patch& a, const Patch& b) { return a.number > b.number; });
  return result;
}

uint32_t qnFileManager::PatchNumberOf(const char* file_name) {
  // Seven characters are enough: index 7 is then the closing NUL at worst, which is no digit.
  if (!file_name || strnlen(file_name, 7) < 7) return 0;
  auto digit = [](char c) { return c >= '0' && c <= '9'; };
  if (!digit(file_name[6])) return 0;
  uint32_t number = static_cast<uint32_t>(file_name[6] - '0');
  // "update07.INT" gives 0 * 10 + 7 = 7; "update5.INT" has a '.' here and stays 5.
  if (digit(file_name[7])) number = number * 10 + static_cast<uint32_t>(file_name[7] - '0');
  return number;
}

int32_t qnFileManager::MountPatchArchives(const char* folder) {
  std::string folder_below;
  if (!FindFolderBelow(folder ? folder : "", folder_below)) return 0;
  std::vector<pf::FolderEntry> found;
  if (!pf::SearchFolderBeneath(".", folder_below, "update??.INT", found)) return 0;
  int32_t mounted = 0;
  for (const pf::FolderEntry& entry : found) {
    if (entry.is_folder) continue;
    std::string name = entry.name;
    if (folder && *folder) name = std::string(folder) + "\\" + entry.name;
    // The number comes from the bare entry name, because a folder in front would shift the digit
    // positions. An archive that does not open is skipped and not counted.
    if (MountPatch(name.c_str(), PatchNumberOf(entry.name.c_str()))) ++mounted;
  }
  return mounted;
}

// Creating bypasses the search, patches included. A memory copy needs both copy flags; one alone
// is dropped without effect.
qnFileBase* qnFileManager::OpenFile(uint32_t flags, const char* name) {
  if (!name) return nullptr;
  if (flags & kOpenCreate) {
    auto* file = new qnFile();
    if (file->Open(name, kFileCreateOrReplace)) return file;
    delete file;
    return nullptr;
  }
  // Lookup accepts only modes 1 to 4, so the copy flags are removed first: 0x113 becomes 3.
  qnFileBase* found = Lookup(name, flags & ~(kOpenMemoryCopyA | kOpenMemoryCopyB));
  if (!found || (flags & (kOpenMemoryCopyA | kOpenMemoryCopyB)) != (kOpenMemoryCopyA | kOpenMemoryCopyB)) {
    return found;
  }
  auto* copy = new qnMemFile();
  bool copied = copy->LoadFrom(found) != 0;
  // The source stream is finished with whether or not the copy worked; on failure the caller gets
  // null, not the uncopied stream.
  found->Close();
  delete found;
  if (copied) return copy;
  delete copy;
  return nullptr;
}

int32_t ReadWholeFile(uint32_t mode, const char* name, void* destination, uint32_t capacity) {
  qnFileManager* manager = qnFileManager::Instance();
  if (!name || !manager) return 0;
  // Only 0x10 is removed: 0x13 searches as mode 3, but 0x103 is outside Lookup's range and finds
  // nothing.
  qnFileBase* file = manager->Lookup(name, mode & ~kOpenMemoryCopyA);
  if (!file) return 0;
  int32_t size = file->GetSize();
  // Without a destination this size is the answer, so 0 can mean an empty file as well as a
  // missing one.
  int32_t result = size;
  if (destination && size > 0) {
    // A loose file may have grown since the caller asked for its size: never
    // more than the destination holds.
    uint32_t want = static_cast<uint32_t>(size) < capacity ? static_cast<uint32_t>(size) : capacity;
    result = want ? file->Read(destination, want) : 0;
  }
  delete file;
  return result;
}

bool ReadWholeFileInto(uint32_t mode, const char* name, uint64_t max_bytes, qnSharedBufferRef& out) {
  // Released first, so no failure leaves the caller with an earlier file's data.
  out.Release();
  const int32_t size = ReadWholeFile(mode, name, nullptr, 0);
  if (size <= 0 || uint64_t(size) > max_bytes || !out.Allocate(uint32_t(size))) return false;
  // This call looks the name up again, so a loose file that shrank since the first call gives a
  // smaller count and fails.
  if (ReadWholeFile(mode, name, out.data, out.size) == size) return true;
  out.Release();
  return false;
}

int32_t ResourceFileExists(const char* name) {
  qnFileManager* manager = qnFileManager::Instance();
  // The lookup really opens the stream, so an entry that is listed but does not open counts as
  // absent.
  qnFileBase* file = manager && name ? manager->Lookup(name, kOpenModeFolderFirst) : nullptr;
  delete file;
  return file ? 1 : 0;
}

namespace {

// The settings' category of that name: the file manager's source, or the
// process-wide settings when there is no file manager.
const qnResourceCategory* FindResourceCategoryRecord(const char* category_name, const char* file_name) {
  if (!category_name) return nullptr;
  qnFileManager* manager = qnFileManager::Instance();
  const qnFileManagerConfig* config = manager ? &manager->GetConfig() : &ProcessSettingsFileManagerConfig();
  const int index = config->FindResourceCategory(category_name, file_name);
  return index >= 0 ? config->GetResourceCategory(index) : nullptr;
}

void CopyCategoryFieldCut(std::string_view text, char* destination, size_t capacity) {
  if (!destination || capacity == 0) return;
  // One byte is kept for the NUL: capacity 4 cuts "voice" to "voi". A null destination is skipped,
  // so a caller may ask for one field only.
  const size_t n = std::min(text.size(), capacity - 1);
  if (n) std::memcpy(destination, text.data(), n);
  destination[n] = '\0';
}

}  // namespace

int32_t GetResourceCategoryNames(const char* category_name, char* mount_name, size_t mount_capacity, char* extension,
                                 size_t extension_capacity) {
  // Both texts are emptied before the search, so an unknown category leaves no old content behind.
  CopyCategoryFieldCut({}, mount_name, mount_capacity);
  CopyCategoryFieldCut({}, extension, extension_capacity);
  const qnResourceCategory* category = FindResourceCategoryRecord(category_name, "");
  if (!category) return 0;
  CopyCategoryFieldCut(qn::FieldText(category->int_), mount_name, mount_capacity);
  CopyCategoryFieldCut(qn::FieldText(category->ext), extension, extension_capacity);
  return 1;
}

int32_t ResolveResourcePath(const char* file_name, const char* category_name, char* destination, size_t capacity) {
  if (!file_name || !destination || capacity == 0) return 0;
  std::string result;
  // A name with a folder part needs no category, so category_name is not looked at and may be
  // unknown.
  if (HasFolderPart(file_name)) {
    result = file_name;
  } else {
    const qnResourceCategory* category = FindResourceCategoryRecord(category_name, file_name);
    if (!category) return 0;
    // "<mount>/<name>[.<ext>]", appended piece by piece.
    std::string_view mount_name = qn::FieldText(category->int_);
    if (!mount_name.empty()) result.append(mount_name).append("/");
    result.append(file_name);
    // A '.' anywhere in the last part, one at its end too, says the name has
    // its ending already.
    if (pf::GameNameLastPart(file_name).find('.') == std::string_view::npos) {
      // With mount "bgm.int" and extension "ogg", "track1" becomes "bgm.int/track1.ogg": 18
      // characters, so capacity must be at least 19.
      result.append(".").append(qn::FieldText(category->ext));
    }
  }
  // Refused instead of cut, since a shortened path could name another file; the destination is
  // left untouched.
  if (result.size() >= capacity) return 0;
  std::memcpy(destination, result.c_str(), result.size() + 1);
  return 1;
}
