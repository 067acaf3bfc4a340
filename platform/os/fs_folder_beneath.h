// Folders and files below a base folder reached by descriptors, one
// component at a time, so that what a name was checked against is what is
// written in or read.
//
// A name a script gives is checked when the script opens it and written to
// when it is closed. Had the write gone by path, a link swapped in between
// (a folder of the game replaced by a link to one outside) would be followed.
// Here every step opens the next folder relative to the one before, never
// through a link it did not read itself, so nothing reached this way lies
// outside the base, whatever changes on disk meanwhile.
#pragma once

#include <string>
#include <string_view>

namespace pf {

// An open folder (a descriptor the holder owns; -1 when none).
class FolderHandle {
 public:
  FolderHandle() = default;
  explicit FolderHandle(int fd) : fd_(fd) {}
  ~FolderHandle();
  FolderHandle(FolderHandle&& other) noexcept : fd_(other.fd_) { other.fd_ = -1; }
  FolderHandle& operator=(FolderHandle&& other) noexcept;
  FolderHandle(const FolderHandle&) = delete;
  FolderHandle& operator=(const FolderHandle&) = delete;

  bool IsOpen() const { return fd_ >= 0; }
  int fd() const { return fd_; }
  // Gives the descriptor up to the caller; the handle is then empty.
  int Release();

 private:
  int fd_ = -1;
};

// Opens the folder `below` names beneath `base` (a Linux path relative to the
// base, '/' between components; empty names the base itself). The base is
// opened as given; below it each component is matched exactly, else without
// regard to letter case as ResolveCaseInsensitive matches it. A link on the
// way is followed only where its target stays beneath the base (".." in a
// target climbs only folders the walk came down through; an absolute target
// must lie inside the base's real path). Not open when a component is
// missing or no folder, or when the name would leave the base.
//
// With openat2 the kernel resolves a name that is exact and free of links in
// one call; everything else takes the walk.
FolderHandle OpenFolderBeneath(const std::string& base, std::string_view below);

// The walk alone, for kernels without openat2 (and for the tests, which must
// check both ways on any kernel).
FolderHandle OpenFolderBeneathByWalk(const std::string& base, std::string_view below);

// Opens for reading (without blocking) what `below` names beneath `base`, by
// the same rules: every link on the way, and a link in the file's own place,
// is followed only while it stays beneath the base. Letter case is not
// matched again: `below` is the name as ResolveConfinedBelow resolved it, so
// the entry opened is the one that was checked, and a name that is not there
// costs no second search of its folder. A descriptor the caller owns and
// must check (it may be a folder or a FIFO), or -1.
int OpenFileBeneathForReading(const std::string& base, std::string_view below);
int OpenFileBeneathForReadingByWalk(const std::string& base, std::string_view below);

// `below` split at its last '/': the folder part (empty when the name is in
// the base itself) and the last component.
struct FolderAndName {
  std::string_view folder;
  std::string_view name;
};
FolderAndName SplitLastComponent(std::string_view below);

// The entry of the open folder that `name` (one component) names: `name`
// itself when such an entry exists (a link included: it is not followed),
// else the byte-wise smallest entry equal to it without regard to case, else
// `name` as given (a file about to be made).
std::string MatchEntryName(const FolderHandle& folder, std::string_view name);

}  // namespace pf
