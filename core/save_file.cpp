// Save files on disk: the container's area compressed behind a 16-byte header.
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "core/file_stream.h"
#include "core/save_container.h"
#include "core/save_folder.h"
#include "core/shared_buffer.h"
#include "core/util_bytes.h"
#include "core/zlib_buffer.h"
#include "platform/os/clock.h"
#include "platform/os/file_io.h"
#include "platform/os/fs_file_beneath.h"
#include "platform/os/fs_info.h"
#include "platform/os/fs_whole_file.h"

namespace {

qnDiskSpaceQuery g_disk_space_query = nullptr;

// Save files never grow beyond what the largest area compresses to.
constexpr uint64_t kSaveFileMaxSize = kSaveFileHeaderSize + kSaveAreaMaxUsed + kSaveAreaMaxUsed / 1000 + 64;

// Where a save file lies: the base of the save folder (core/save_folder.h),
// and the file's path below the base. The file name comes
// from scripts and never leaves the save folder; the save folder's own name
// is followed beneath the base, never by path.
struct SavePlace {
  qn::SaveFolderPlace save_folder;
  std::string folder;  // the base
  std::string below;
};

bool FindSavePlace(const char* folder, const char* file_name, SavePlace& place) {
  if (!folder || !*folder || !file_name) return false;
  if (!qn::FindSaveFolderPlace(folder, place.save_folder) ||
      !qn::FindInSaveFolder(place.save_folder, file_name, place.below))
    return false;
  place.folder = place.save_folder.base;
  return true;
}

// Reads a whole save file and checks its header against its length. The
// file bytes, or empty when the file is missing, short or no save file. The
// file is opened beneath the save folder, where its name was checked.
// With `modified`, the file's date is read from the very file read.
std::vector<uint8_t> ReadSaveBytes(const SavePlace& place, const char* name, pf::LocalTime* modified = nullptr) {
  qnFile file;
  if (!file.OpenBeneath(place.folder, place.below, name)) return {};
  if (modified && !file.ModificationTime(*modified)) return {};
  int32_t size = file.GetSize();
  if (size < static_cast<int32_t>(kSaveFileHeaderSize) || static_cast<uint64_t>(size) > kSaveFileMaxSize) return {};
  std::vector<uint8_t> bytes(static_cast<size_t>(size));
  if (file.Read(bytes.data(), static_cast<uint32_t>(size)) != size) return {};
  if (LoadLe32(bytes.data()) != kSaveFileMagic) return {};
  return bytes;
}

}  // namespace

void SetSaveDiskSpaceQueryForTests(qnDiskSpaceQuery query) { g_disk_space_query = query; }

int32_t qnSaveContainer::WriteFile(const char* folder, const char* file_name) {
  if (!area_) return 0;
  SavePlace place;
  // The save folder is made on the way to a save, beneath its base.
  if (!folder || !*folder || !qn::FindSaveFolderPlace(folder, place.save_folder) ||
      !qn::MakeSaveFolder(place.save_folder).IsOpen())
    return 0;
  if (!FindSavePlace(folder, file_name, place)) return 0;

  // Room for the whole stream, however little the area compresses.
  uint64_t bound = DeflateBound(area_->used);
  std::vector<uint8_t> staging(kSaveFileHeaderSize + bound);
  int32_t packed =
      DeflateBuffer(staging.data() + kSaveFileHeaderSize, static_cast<uint32_t>(bound), area_->data, area_->used);
  if (packed < 0 || static_cast<uint64_t>(packed) > bound) return 0;
  StoreLe32(staging.data(), kSaveFileMagic);
  StoreLe32(staging.data() + 4, static_cast<uint32_t>(packed));
  StoreLe32(staging.data() + 8, area_->used);
  StoreLe32(staging.data() + 12, area_->user_value);
  uint32_t file_size = kSaveFileHeaderSize + static_cast<uint32_t>(packed);

  // Free space on the save folder's own file system.
  pf::DiskSpace space{};
  bool space_known =
      g_disk_space_query ? g_disk_space_query(place.folder, space) : pf::GetDiskSpace(place.folder, space);
  if (!space_known || space.free_bytes < file_size) return 0;
  // A read-only save stays as the player protected it. Looked at beneath the
  // save folder, as it is written: a link out is never asked.
  pf::EntryLook there;
  if (pf::LookBeneath(place.folder, place.below, there) && (there.attributes & pf::kFileAttrReadOnly)) return 0;

  // A fresh temporary file, synced and renamed over the save: a crash or a
  // full disk keeps the previous save. It is written in the folder opened
  // beneath the save folder, so a link swapped in since the check above
  // cannot take it elsewhere.
  const std::string_view bytes(reinterpret_cast<const char*>(staging.data()), file_size);
  return pf::WriteWholeFileBeneath(place.folder, place.below, bytes) == pf::WholeFileResult::kOk ? 1 : 0;
}

int32_t qnSaveContainer::ReadFile(const char* folder, const char* file_name) {
  SavePlace place;
  if (!FindSavePlace(folder, file_name, place)) return 0;
  std::vector<uint8_t> bytes = ReadSaveBytes(place, file_name);
  if (bytes.empty()) return 0;
  uint32_t packed = LoadLe32(bytes.data() + 4);
  uint32_t used = LoadLe32(bytes.data() + 8);
  uint32_t user_value = LoadLe32(bytes.data() + 12);
  if (packed > bytes.size() - kSaveFileHeaderSize || used > kSaveAreaMaxUsed) return 0;

  uint32_t capacity = (used / kSaveAreaStep + 1) * kSaveAreaStep;
  auto* data = static_cast<uint8_t*>(qn::AllocSharedBuffer(capacity));
  if (!data) return 0;
  // The stream must cover the used size, or uninitialised bytes would pass
  // for chunks. A stream that gives more is read as far as the used size
  // goes: the bytes behind it are free room.
  const int32_t inflated = InflateBuffer(data, capacity, bytes.data() + kSaveFileHeaderSize, packed);
  if (inflated < 0 || static_cast<uint32_t>(inflated) < used) {
    qn::ReleaseSharedBuffer(data);
    return 0;
  }
  if (!area_) area_ = new Area();
  qn::ReleaseSharedBuffer(area_->data);
  *area_ = Area{data, capacity, used, user_value};
  return 1;
}

int32_t GetSaveFileTime(const char* folder, const char* file_name, int32_t* year, int32_t* month, int32_t* day,
                        int32_t* hour, int32_t* minute) {
  SavePlace place;
  pf::LocalTime time{};
  if (!FindSavePlace(folder, file_name, place) || ReadSaveBytes(place, file_name, &time).empty()) return 0;
  if (year) *year = time.year;
  if (month) *month = time.month;
  if (day) *day = time.day;
  if (hour) *hour = time.hour;
  if (minute) *minute = time.minute;
  return 1;
}
