// The search: patch archives first, then folders and archives by mode.
#include <cstring>
#include <optional>

#include "core/big_file.h"
#include "core/file_manager.h"
#include "core/util_text.h"
#include "platform/os/fs_file_beneath.h"
#include "platform/os/fs_info.h"
#include "platform/os/fs_path.h"
#include "platform/os/game_name.h"

namespace {

qnFileBase* TryArchive(qnArchive* archive, const char* entry) {
  if (!archive) return nullptr;
  auto* file = new qnBigFile(archive);
  if (file->Open(entry, kFileReadExisting)) return file;
  delete file;
  return nullptr;
}

}  // namespace

bool qnFileManager::FindFolderBelow(const std::string& folder, std::string& below) {
  below.clear();
  if (folder.empty()) return true;
  // A name of the game folder: relative and never climbing out (an absolute
  // one, or one with a drive, was refused when it was mounted).
  const std::optional<pf::GameName> name = pf::SplitGameName(folder);
  if (!name || name->start() != pf::GameNameStart::kRelative || name->climbs()) return false;
  return name->parts().empty() || pf::ResolveConfinedBelow(".", *name, below);
}

qnFileBase* qnFileManager::TryFolder(const std::string& folder, const char* entry, std::set<std::string>& tried) const {
  // Slots without a folder all name the current folder: one attempt per
  // folder is enough (and spares the disk a search per slot).
  if (!tried.insert(folder).second) return nullptr;
  // The entry part comes from scripts and save data: it is confined to the
  // folder (no rooted name, no ".." leaving it), and the folder, the game's
  // own setting, to the game folder; both are reached beneath the game
  // folder, never by a path of their own.
  std::string folder_below, below;
  if (!FindFolderBelow(folder, folder_below)) return nullptr;
  const std::optional<pf::GameName> entry_name = pf::SplitGameName(entry);
  if (!entry_name || !pf::ResolveConfinedInFolder(".", folder_below, *entry_name, below)) return nullptr;
  // Opened beneath the game folder: a link swapped in since the check leads
  // nowhere outside it.
  auto* file = new qnFile();
  std::string name = folder.empty() ? std::string(entry) : folder + "\\" + entry;
  if (file->OpenBeneath(".", below, name.c_str())) return file;
  delete file;
  return nullptr;
}

qnFileBase* qnFileManager::Lookup(const char* name, uint32_t mode) {
  if (!name || mode < kOpenModeDiskOnly || mode > kOpenModeArchiveFirst) return nullptr;
  const char* slash = qn::FindFirstSlash(name);
  std::string mount = slash ? std::string(name, static_cast<size_t>(slash - name)) : std::string();
  const char* entry = slash ? slash + 1 : name;

  // A patch entry replaces the file of that entry name in every category and mode.
  if (qnArchive* patch = PatchHolding(entry)) return TryArchive(patch, entry);

  if (mode == kOpenModeDiskOnly) {
    // Opened beneath the game folder (qnFile::Open), the name confined to it.
    auto* file = new qnFile();
    if (file->Open(name, kFileReadExisting)) return file;
    delete file;
    return nullptr;
  }
  if (HasExtensionNoCase(mount.c_str(), "lst")) return LookupList(mount, entry, mode);
  return LookupSlots(mount, entry, mode);
}

qnFileBase* qnFileManager::OpenDiskFileBeneath(const std::string& base, std::string_view below, const char* name) {
  if (!name) return nullptr;
  const char* slash = qn::FindFirstSlash(name);
  const char* entry = slash ? slash + 1 : name;
  if (qnArchive* patch = PatchHolding(entry)) return TryArchive(patch, entry);
  auto* file = new qnFile();
  if (file->OpenBeneath(base, below, name)) return file;
  delete file;
  return nullptr;
}

qnArchive* qnFileManager::PatchHolding(const char* entry) const {
  for (const Patch& patch : patches_) {
    if (patch.archive->HasEntry(entry)) return patch.archive.get();
  }
  return nullptr;
}

qnFileBase* qnFileManager::LookupSlots(const std::string& mount, const char* entry, uint32_t mode) const {
  std::set<std::string> tried;
  for (const Slot& slot : slots_) {
    qnArchive* archive = slot.archive.get();
    qnFileBase* found = nullptr;
    switch (mode) {
      case kOpenModeArchiveOnly: {
        const char* archive_name = archive ? archive->GetName() : nullptr;
        if (archive_name && EqualNoCaseSjis(archive_name, mount)) found = TryArchive(archive, entry);
        break;
      }
      case kOpenModeFolderFirst:
        if (mount.empty()) {
          // Every slot, whatever its folder-usable flag.
          found = TryFolder(slot.folder, entry, tried);
        } else {
          if (!EqualNoCaseSjis(slot.mount_name, mount)) continue;
          if (slot.folder_usable) found = TryFolder(slot.folder, entry, tried);
        }
        if (!found) found = TryArchive(archive, entry);
        break;
      case kOpenModeArchiveFirst:
        if (!slot.taken || !EqualNoCaseSjis(slot.mount_name, mount)) continue;
        found = TryArchive(archive, entry);
        if (!found && slot.folder_usable) found = TryFolder(slot.folder, entry, tried);
        break;
      default: return nullptr;
    }
    if (found) return found;
  }
  return nullptr;
}

qnFileBase* qnFileManager::LookupList(const std::string& mount, const char* entry, uint32_t mode) const {
  std::set<std::string> tried;
  for (const ListArchive& list : lists_) {
    if (!EqualNoCaseSjis(list.name, mount)) continue;
    for (const ListEntry& item : list.entries) {
      qnArchive* archive = SlotArchive(item.slot);
      qnFileBase* found = nullptr;
      bool folder = item.folder_exists;
      switch (mode) {
        case kOpenModeArchiveOnly: found = TryArchive(archive, entry); break;
        case kOpenModeFolderFirst:
          if (folder) found = TryFolder(item.folder, entry, tried);
          if (!found) found = TryArchive(archive, entry);
          break;
        case kOpenModeArchiveFirst:
          found = TryArchive(archive, entry);
          if (!found && folder) found = TryFolder(item.folder, entry, tried);
          break;
        default: return nullptr;
      }
      if (found) return found;
    }
  }
  return nullptr;
}

void qnFileManager::NoteSlotFault(const Slot& slot, const char* entry, qnArchiveFault& fault) const {
  using Kind = qnArchiveFault::Kind;
  qnArchiveFault found;
  if (slot.archive) {
    if (!slot.archive->HasCutShortEntry(entry)) return;
    const char* archive_name = slot.archive->GetName();
    found = {Kind::kEntryCutShort, archive_name ? archive_name : slot.mount_name};
  } else if (slot.mount_error == qn::ArchiveOpenError::kDamaged) {
    found = {Kind::kArchiveDamaged, slot.mount_name};
  } else if (slot.mount_error == qn::ArchiveOpenError::kNotFound) {
    found = {Kind::kArchiveMissing, slot.mount_name};
  } else {
    return;
  }
  // The most telling fault is kept: an entry cut short names the very file,
  // while an archive that did not open only may have held it.
  if (fault.kind == Kind::kNone || found.kind < fault.kind) fault = std::move(found);
}

qnArchiveFault qnFileManager::FindArchiveFault(const char* name) const {
  qnArchiveFault fault;
  if (!name) return fault;
  const char* slash = qn::FindFirstSlash(name);
  const std::string mount = slash ? std::string(name, static_cast<size_t>(slash - name)) : std::string();
  const char* entry = slash ? slash + 1 : name;
  // Patch archives are searched first, for every category.
  for (const Patch& patch : patches_) {
    if (patch.archive->HasCutShortEntry(entry)) {
      const char* archive_name = patch.archive->GetName();
      return {qnArchiveFault::Kind::kEntryCutShort, archive_name ? archive_name : ""};
    }
  }
  if (HasExtensionNoCase(mount.c_str(), "lst")) {
    for (const ListArchive& list : lists_) {
      if (!EqualNoCaseSjis(list.name, mount)) continue;
      // A failed mount leaves the entry without its slot: the slot is found
      // by the archive's name.
      for (const ListEntry& item : list.entries) {
        for (const Slot& slot : slots_) {
          if (slot.taken && EqualNoCaseSjis(slot.mount_name, item.archive_name)) NoteSlotFault(slot, entry, fault);
        }
      }
    }
    return fault;
  }
  for (const Slot& slot : slots_) {
    if (!slot.taken) continue;
    if (mount.empty()) {
      // A name without its archive may have been in any archive that did
      // not open; only an entry cut short is sure to be the file.
      if (slot.archive) NoteSlotFault(slot, entry, fault);
    } else if (EqualNoCaseSjis(slot.mount_name, mount)) {
      NoteSlotFault(slot, entry, fault);
    }
  }
  return fault;
}

void qnFileManager::AddFolderNames(const std::string& folder, const std::string& pattern, qnNameSet& names) const {
  std::string folder_below;
  if (!FindFolderBelow(folder, folder_below)) return;
  std::vector<pf::FolderEntry> found;
  // Listed beneath the game folder: a link that leads out names nothing.
  if (!pf::SearchFolderBeneath(".", folder_below, pattern, found)) return;
  for (const pf::FolderEntry& e : found) names.insert(e.name);
}

void qnFileManager::AddArchiveNames(const qnArchive* archive, const char* ext, qnNameSet& names) const {
  if (!archive) return;
  for (uint32_t i = 0; i < archive->GetEntryCount(); ++i) {
    const qnArchiveEntry* e = archive->GetDirectoryEntry(i);
    if (!e) continue;
    std::string name(e->name, strnlen(e->name, kArchiveNameSize));
    if (!ext || HasExtensionNoCase(name.c_str(), ext)) names.insert(std::move(name));
  }
}

qnNameSet* qnFileManager::ListFiles(const char* mount_name, const char* ext) {
  auto* names = new qnNameSet();
  std::string mount = mount_name ? mount_name : "";
  std::string pattern = ext ? std::string("*.") + ext : std::string("*.*");
  if (HasExtensionNoCase(mount.c_str(), "lst")) {
    for (const ListArchive& list : lists_) {
      if (!EqualNoCaseSjis(list.name, mount)) continue;
      for (const ListEntry& item : list.entries) {
        if (item.folder_exists) AddFolderNames(item.folder, pattern, *names);
        AddArchiveNames(SlotArchive(item.slot), ext, *names);
      }
      break;
    }
    return names;
  }
  const Slot* chosen = nullptr;
  if (mount.empty()) {
    chosen = &slots_[0];  // searched whatever its folder-usable flag
  } else {
    for (const Slot& slot : slots_) {
      if (slot.taken && EqualNoCaseSjis(slot.mount_name, mount)) {
        chosen = &slot;
        break;
      }
    }
    if (!chosen) return names;
  }
  if (mount.empty() || chosen->folder_usable) AddFolderNames(chosen->folder, pattern, *names);
  AddArchiveNames(chosen->archive.get(), ext, *names);
  return names;
}
