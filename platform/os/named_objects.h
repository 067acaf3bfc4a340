// Named mutex and named event, shared between processes, in place of the
// original platform's named kernel objects (the single-instance check and the
// settings event).
//
// Names are Shift-JIS (CP932) as the engine holds them. A leading "Global\" or
// "Local\" namespace is dropped (there is one namespace per user here); the rest
// is converted to UTF-8 with '%', '/' and '\' escaped as %25, %2F and %5C.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <thread>

#include "platform/os/sync.h"

namespace pf {

// The escaped UTF-8 form of an object name; false for a name that does not
// convert or is too long for a file name.
bool EscapeObjectName(std::string_view sjis_name, std::string& out);

// The places a folder of lock files and local sockets may lie, tried in turn.
struct NamedObjectRoots {
  std::string home;         // the home folder; empty when there is none
  std::string runtime;      // $XDG_RUNTIME_DIR as given; empty when unset
  std::string shared_temp;  // the system's folder that every user may write in
};
// The roots of this process: GetHomeFolder, XDG_RUNTIME_DIR and /tmp (not
// $TMPDIR, which differs between sessions of one user as much as
// XDG_RUNTIME_DIR does).
NamedObjectRoots CurrentNamedObjectRoots();

enum class NamedObjectPlace {
  kHome,        // <home>/.local/state/qvr/run
  kRuntime,     // <runtime>/qvr
  kSharedTemp,  // <shared temp>/qvr-<uid>
  kNone,        // none could be made, or one found was not privately ours
};
struct NamedObjectFolder {
  std::string path;  // empty for kNone
  NamedObjectPlace place = NamedObjectPlace::kNone;
};

// Folder of the lock files and local sockets. Below the home folder first,
// the same for every run of the user whatever the environment (with or
// without XDG_RUNTIME_DIR), so that every run finds the others' locks. Only
// where that folder cannot be made or written in (no home, a read-only one)
// does a run look further: the session's runtime folder (an absolute
// XDG_RUNTIME_DIR that is a folder of this user's that no one else may
// enter), else a folder of this user's own in the shared temporary folder,
// named by the user id, which another user may have made first: then it is
// not ours and is not used. Each folder is made (mode 0700) when missing; a
// folder that is a link, belongs to another user or lets others in is
// refused, and the search ends there (kNone) rather than moving the locks of
// this user somewhere else.
NamedObjectFolder FindNamedObjectFolder(const NamedObjectRoots& roots);
// FindNamedObjectFolder(CurrentNamedObjectRoots()).path.
std::string NamedObjectDirectory();

// A mutex seen by every process of the user: a lock file under
// NamedObjectDirectory() held with flock, so the system releases it when the
// holding process dies, as an abandoned mutex is. Creating it takes ownership
// when no one holds it; when another holder exists (another process, or another
// NamedMutex of this process), the result is kAlreadyExists and nothing is
// held, which is what the single-instance check asks. Lock files that runs
// which died left behind (nobody holds them) are removed on the way.
class NamedMutex {
 public:
  // kNoPlace: no folder for lock files (NamedObjectDirectory() is empty);
  // kFailed: the name cannot be a lock, or its file cannot be opened.
  enum class Result { kCreated, kAlreadyExists, kNoPlace, kFailed };

  // An empty name makes an unnamed mutex: always kCreated, no check.
  explicit NamedMutex(std::string_view sjis_name);
  ~NamedMutex();  // releases
  NamedMutex(const NamedMutex&) = delete;
  NamedMutex& operator=(const NamedMutex&) = delete;

  Result result() const { return result_; }
  bool owned() const { return fd_ >= 0; }
  const std::string& lock_path() const { return path_; }

 private:
  Result result_ = Result::kFailed;
  std::string path_;
  int fd_ = -1;
};

// An auto-reset event that other processes can set by name: a POSIX named
// semaphore "/qvr.<escaped name>". Creating it drains posts left over from an
// earlier run. A watcher thread takes each post (and every post queued behind
// it) and marks the event signalled; posts that arrive before a wait consumes
// the signal fold into that one signal. It is a Waitable, so it takes part in
// WaitForMany with other events and, later, a thread's message queue.
// One process listens to a name at a time (the single-instance check sees to
// that): two listeners would share the posts between them.
class NamedEvent : public Waitable {
 public:
  // Null when the name is empty or invalid or the semaphore cannot be opened.
  static std::unique_ptr<NamedEvent> Create(std::string_view sjis_name);
  // Sets the named event of whichever process created it; false when none exists.
  static bool Post(std::string_view sjis_name);

  ~NamedEvent() override;  // stops the watcher and removes the name

  void Set();    // a post to the semaphore, as another process would make
  void Reset();  // clears the signal (posts not yet taken by the watcher still count)

  // Posts the watcher has taken so far (for tests: a post is folded in once it is counted).
  uint64_t posts_seen() const { return posts_seen_.load(); }

 protected:
  bool IsSignalledLocked() const override { return signalled_; }
  void AcquireLocked() override { signalled_ = false; }

 private:
  NamedEvent() = default;
  void Watch();

  std::string sem_name_;
  void* sem_ = nullptr;  // sem_t*
  bool signalled_ = false;
  std::atomic<bool> stop_{false};
  std::atomic<uint64_t> posts_seen_{0};
  std::thread watcher_;
};

}  // namespace pf
