/*
 * Reads small files whole and replaces them whole. Both readers differ only in how they open the
 * file, then share ReadWholeOpenFile; both writers open the folder and hand it to
 * WriteWholeFileInFolder, which fills a temporary file there and renames it over the target.
 * Failed opens are sorted by errno, so it must be looked at before another call can change it.
 */
#include "platform/os/fs_whole_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "platform/os/by_path_files.h"
#include "platform/os/fs_folder_beneath.h"

namespace pf {
namespace {

// The folder part and the last component of a path ("a/b" -> "a", "b").
void SplitFolderAndName(const std::string& path, std::string& folder, std::string& name) {
  // "a" gives "." and "a"; "/a" gives "/" and "a", since cutting at slash 0 would leave an empty
  // folder.
  const size_t slash = path.rfind('/');
  folder = slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
  name = slash == std::string::npos ? path : path.substr(slash + 1);
}

// The rest of a whole-file read once the file is open (and `fd` owned here).
WholeFileResult ReadWholeOpenFile(int opened, uint64_t max_size, std::string& out) {
  const Descriptor fd(opened);
  struct stat st;
  // Type and size come from the open descriptor, so they describe the very file that is read,
  // whatever happens to its name meanwhile.
  if (::fstat(fd.fd(), &st) != 0) return WholeFileResult::kFailed;
  if (!S_ISREG(st.st_mode)) return WholeFileResult::kMissing;
  // Checked before the resize, so `max_size` also bounds the memory taken; a file of exactly that
  // size is accepted. Bytes added after this point aren't read.
  if (static_cast<uint64_t>(st.st_size) > max_size) return WholeFileResult::kTooLarge;
  out.resize(static_cast<size_t>(st.st_size));
  size_t got = 0;
  while (got < out.size()) {
    ssize_t n = ::read(fd.fd(), out.data() + got, out.size() - got);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      out.clear();
      return WholeFileResult::kFailed;
    }
    if (n == 0) break;  // the file shrank while being read
    got += static_cast<size_t>(n);
  }
  // If 10 bytes were expected and the file ended after 6, the result is those 6 and still kOk.
  out.resize(got);
  return WholeFileResult::kOk;
}

WholeFileResult OpenFailure() {
  return errno == ENOENT || errno == ENOTDIR ? WholeFileResult::kMissing : WholeFileResult::kFailed;
}

}  // namespace

namespace by_path {

WholeFileResult ReadWholeFile(const std::string& path, uint64_t max_size, std::string& out) {
  out.clear();
  // Without blocking: a FIFO in place of the file must not stall the reader.
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) return OpenFailure();
  return ReadWholeOpenFile(fd, max_size, out);
}

}  // namespace by_path

WholeFileResult ReadWholeFileBeneath(const std::string& base, std::string_view below, uint64_t max_size,
                                     std::string& out) {
  out.clear();
  // A failure that sets no errno then counts as kFailed, not as kMissing through a stale ENOENT.
  errno = 0;
  const int fd = OpenFileBeneathForReading(base, below);
  if (fd < 0) return OpenFailure();
  return ReadWholeOpenFile(fd, max_size, out);
}

WholeFileResult WriteWholeFileInFolder(const Descriptor& folder, std::string_view name, std::string_view bytes,
                                       FlushToDisk flush) {
  if (!folder.IsOpen() || !IsEntryName(name)) return WholeFileResult::kFailed;
  const std::string target(name);
  uint32_t mode = 0644;
  struct stat old;
  // Flag 0 follows a link, so the mode is that of its target, and a link to a folder is refused
  // like a folder. If the stat fails, as for a dangling link, 0644 stands.
  if (::fstatat(folder.fd(), target.c_str(), &old, 0) == 0) {
    if (S_ISDIR(old.st_mode)) return WholeFileResult::kFailed;
    mode = old.st_mode & 07777;
  }
  TemporaryFileBeside temp(folder.fd(), target);
  // A temporary file that couldn't be created makes Write return false, so no separate check is
  // needed; on failure the destructor removes what was made.
  if (!temp.Write(bytes) || !temp.ReplaceTarget(mode, flush)) return WholeFileResult::kFailed;
  return WholeFileResult::kOk;
}

namespace by_path {

WholeFileResult WriteWholeFileAtomically(const std::string& path, std::string_view bytes, FlushToDisk flush) {
  std::string folder_path, name;
  SplitFolderAndName(path, folder_path, name);
  // The temporary file is made and renamed within this one open folder.
  const Descriptor folder(::open(folder_path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  // A folder that failed to open is passed on unchecked, as the callee refuses it.
  return WriteWholeFileInFolder(folder, name, bytes, flush);
}

}  // namespace by_path

WholeFileResult WriteWholeFileBeneath(const std::string& base, std::string_view below, std::string_view bytes,
                                      FlushToDisk flush) {
  const FolderAndName parts = SplitLastComponent(below);
  const Descriptor folder = OpenFolderBeneath(base, parts.folder);
  if (!folder.IsOpen()) return WholeFileResult::kFailed;
  return WriteWholeFileInFolder(folder, MatchEntryName(folder, parts.name), bytes, flush);
}

}  // namespace pf
