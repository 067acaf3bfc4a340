// The process-wide file manager: turns a name into an open stream.
//
// Game data lives in archives mounted at start-up, one per resource category
// (or several through a ".lst" list archive). Any file may be overridden by a
// loose file in the category's override folder, and any entry by a patch
// archive ("update??.INT"), which is searched first in every mode, the
// largest number first.
//
// Names are "mount name/entry" (split at the first '/'), or an entry alone.
// Entry parts come from scripts and save data: a folder attempt never leaves
// its folder (no rooted name, no ".." climbing out). The archives and their
// override folders are names of the game folder too, whether startup.xml
// (INT/<n>/int and dir) or a list archive gives them: a name that is
// absolute, has a drive or climbs out is refused when it is mounted, with a
// line on the console, before anything outside is looked at. Only the disc's
// root, which the boot checks find on the player's machine, is a folder of
// the engine's own where an archive is looked for by the name the game gives.
//
// After start-up the tables do not change; lookups from several threads (the
// game thread, the movie read-ahead) only read them, and each archive guards
// its own reads.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "core/archive.h"
#include "core/file_manager_config.h"
#include "core/file_manager_text.h"
#include "core/file_stream.h"

// Flags of qnFileManager::OpenFile.
inline constexpr uint32_t kOpenModeDiskOnly = 1;
inline constexpr uint32_t kOpenModeArchiveOnly = 2;
inline constexpr uint32_t kOpenModeFolderFirst = 3;
inline constexpr uint32_t kOpenModeArchiveFirst = 4;
inline constexpr uint32_t kOpenMemoryCopyA = 0x10;  // with 0x100: a whole copy in memory
inline constexpr uint32_t kOpenMemoryCopyB = 0x100;
inline constexpr uint32_t kOpenCreate = 0x20;  // a new disk file for writing, no search

inline constexpr int kFileManagerSlotCount = 128;

using qnNameSet = std::set<std::string>;
void DeleteNameSet(qnNameSet* set);

// Why an archive kept a file from the game: the file's entry lies past the
// archive's end (cut short), the archive did not open (damaged) or is not
// there (missing). `archive` is the archive's name.
struct qnArchiveFault {
  enum class Kind { kNone, kEntryCutShort, kArchiveDamaged, kArchiveMissing };
  Kind kind = Kind::kNone;
  std::string archive;
};

class qnFileManager {
 public:
  // Registers the process-wide manager. Preloading is off for the whole run:
  // the manager is made before the settings that could switch it on.
  qnFileManager();
  ~qnFileManager();
  qnFileManager(const qnFileManager&) = delete;
  qnFileManager& operator=(const qnFileManager&) = delete;

  static qnFileManager* Instance();

  // Where the game code and the categories come from: the process-wide
  // settings unless another source is set (null restores them).
  void SetConfig(const qnFileManagerConfig* config) { config_ = config; }
  const qnFileManagerConfig& GetConfig() const { return config_ ? *config_ : ProcessSettingsFileManagerConfig(); }

  // Null for a null name or nothing found. The caller deletes the stream.
  qnFileBase* OpenFile(uint32_t flags, const char* name);
  // The search itself; `mode` 1-4, anything else finds nothing.
  qnFileBase* Lookup(const char* name, uint32_t mode);
  // The disk-only search for a name already confined below `base` (as
  // pf::ResolveConfinedBelow resolved it to `below`): a patch archive's
  // entry still replaces the file, else the file is opened beneath the base,
  // where its name was checked, so a link swapped in meanwhile leads nowhere
  // outside it. Null when neither is found.
  qnFileBase* OpenDiskFileBeneath(const std::string& base, std::string_view below, const char* name);
  // For a name the search did not find: the archive that should have held
  // it and is damaged or missing, as far as the archives can tell.
  qnArchiveFault FindArchiveFault(const char* name) const;

  // The slot index, or -1 (the slot stays taken when the mount failed).
  int32_t Mount(const char* mount_name, const char* ext, const char* folder, const char* alternate_folder);
  // The new patch archive, or null.
  qnArchive* MountPatch(const char* file_name, uint32_t number);
  // Mounts every "update??.INT" of a folder (empty: the current folder) as a
  // patch archive; the number mounted.
  int32_t MountPatchArchives(const char* folder);
  // The number a patch archive's name gives: its seventh and eighth characters as decimal digits.
  static uint32_t PatchNumberOf(const char* file_name);

  // The file names of a mount (folder and archive; archive names upper-case),
  // sorted and without repeats. Free it with DeleteNameSet.
  qnNameSet* ListFiles(const char* mount_name, const char* ext);

  int32_t FirstFreeSlot() const;

  // Preloading is off: each of these returns at once.
  int32_t RequestPreload(int32_t /*priority*/) { return 1; }
  int32_t StartPreload() { return 1; }
  int32_t AgePreloadList() { return 1; }
  int32_t ClearPreloadList() { return 1; }
  int32_t IsPreloadedTo(int32_t /*level*/) const { return 1; }

 private:
  struct Slot {
    bool taken = false;  // a failed mount and a list archive take a slot without an archive
    std::unique_ptr<qnArchive> archive;
    qn::ArchiveOpenError mount_error = qn::ArchiveOpenError::kNone;
    std::string mount_name;
    std::string folder;
    bool folder_usable = false;
  };
  struct ListEntry {
    std::string archive_name;
    int32_t slot = -1;
    std::string folder;
    bool folder_exists = false;
  };
  struct ListArchive {
    std::string name;
    std::vector<ListEntry> entries;
  };
  struct Patch {
    std::unique_ptr<qnArchive> archive;
    uint32_t number;
  };

  qnArchive* NewArchive() const;
  int32_t MountList(int32_t slot, const char* mount_name, const char* ext, const char* alternate_folder);
  qnArchive* SlotArchive(int32_t slot) const;
  // The patch archive that replaces an entry of that name, or null.
  qnArchive* PatchHolding(const char* entry) const;
  // The path below the game folder of a folder the game names (empty: the
  // game folder itself), as found beneath it: a link swapped in for it
  // leads nowhere outside. False for a name that leads out, by its words or
  // by a link.
  static bool FindFolderBelow(const std::string& folder, std::string& below);
  qnFileBase* TryFolder(const std::string& folder, const char* entry, std::set<std::string>& tried) const;
  qnFileBase* LookupSlots(const std::string& mount, const char* entry, uint32_t mode) const;
  qnFileBase* LookupList(const std::string& mount, const char* entry, uint32_t mode) const;
  void NoteSlotFault(const Slot& slot, const char* entry, qnArchiveFault& fault) const;
  void AddFolderNames(const std::string& folder, const std::string& pattern, qnNameSet& names) const;
  void AddArchiveNames(const qnArchive* archive, const char* ext, qnNameSet& names) const;

  const qnFileManagerConfig* config_ = nullptr;
  std::array<Slot, kFileManagerSlotCount> slots_;
  std::vector<ListArchive> lists_;
  std::vector<Patch> patches_;  // largest number first, equal numbers in mount order
};

namespace qn {
// Why the name of an archive, or of its folder (`folder`), as the game's
// settings or a list archive give it, is refused: it is no name in the game
// folder (a folder's may name the game folder itself). Null when it is one.
const char* WhyMountNameIsRefused(std::string_view name, bool folder);
}  // namespace qn

// Builds "mount name/name" for a name of a category, adding the category's
// extension to a name without one; a name with a folder part is kept as it
// is. 1, or 0 when the category is unknown or the result does not fit
// `capacity` bytes with its NUL.
int32_t ResolveResourcePath(const char* file_name, const char* category_name, char* destination, size_t capacity);

// The mount name and default extension of a category, each cut to its
// buffer (with its NUL). 1, or 0 (both texts empty) when the category is
// unknown.
int32_t GetResourceCategoryNames(const char* category_name, char* mount_name, size_t mount_capacity, char* extension,
                                 size_t extension_capacity);

// Looks the name up (mode less 0x10). With a destination reads at most
// `capacity` bytes of it and returns the count read; without one returns the
// stream's size. 0 when not found.
int32_t ReadWholeFile(uint32_t mode, const char* name, void* destination, uint32_t capacity);

// Reads the whole file into `out`, allocated to its size: once for the size,
// once into the block, and the two must agree. False (and `out` holding
// nothing) when it is not found, empty, larger than `max_bytes` or not read
// in full.
struct qnSharedBufferRef;
bool ReadWholeFileInto(uint32_t mode, const char* name, uint64_t max_bytes, qnSharedBufferRef& out);

// 1 when a mode-3 lookup finds the name.
int32_t ResourceFileExists(const char* name);
