// What touches a folder outside the one a test lets qvr work in: every open
// (a listing's too), read, write, change of mode bits, and entry made, moved
// or removed that the system reports, in the folder and in every folder
// below it. A look by O_PATH or at a date leaves no trace there: a link
// outside whose access time was set back (SetLinkAccessTimeBack) shows a
// look that reads the link, which a walk through it cannot do without.
#pragma once

#include <map>
#include <string>
#include <vector>

namespace qvrtest {

class FolderTouches {
 public:
  // Watches `folder`, and with `subfolders_too` every folder below it as it
  // stands now (a folder made later shows as an entry made in its parent).
  explicit FolderTouches(const std::string& folder, bool subfolders_too = true);
  ~FolderTouches();
  FolderTouches(const FolderTouches&) = delete;
  FolderTouches& operator=(const FolderTouches&) = delete;

  // False when the system would not watch every folder.
  bool ok() const { return ok_; }
  // The touches reported since the last call, each as "path:mask", the path
  // being the folder's and the entry's name below the watched folder ("."
  // for the watched folder itself, "sub/." for a subfolder itself).
  std::vector<std::string> Take();

 private:
  int fd_ = -1;
  bool ok_ = false;
  std::map<int, std::string> folders_;  // watch -> path below the watched folder ("" for it)
};

// A link whose every read shows: its access time is set back to 2001, and
// the system moves it forward when the link is read (readlink, or a path
// followed through it), however the reader opened its way there. For a link
// placed outside the folder a test lets qvr work in.
void SetLinkAccessTimeBack(const std::string& link);
// True while the link's access time is still the one set back.
bool LinkAccessTimeStillBack(const std::string& link);
// Whether the file system of `folder` moves a link's access time when the
// link is read (not so where it is mounted without access times): a probe
// link made, set back, read and removed. A test that trusts the two above
// asserts this first, so that its check can fail.
bool LinkReadsShowIn(const std::string& folder);

}  // namespace qvrtest
