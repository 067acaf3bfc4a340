// The boot checks run before any window exists: 1 to go on, 0 to end the
// start-up with exit code 0 (the failing check has shown its message; a
// second instance ends silently).
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "platform/os/named_objects.h"

struct qnApplication;

// What the checks ask of the machine; the default asks the running system,
// tests give fixed answers.
class qnBootEnvironment {
 public:
  virtual ~qnBootEnvironment() = default;
  virtual bool IsRunningFromCd() = 0;
  virtual int DriveKind(int drive_number) = 0;
  // 1 when the file's attributes can be read (a Shift-JIS path "X:\name").
  virtual bool FileExists(const std::string& sjis_path) = 0;
  virtual void DesktopMode(int* width, int* height, int* bits_per_pixel) = 0;
  // Shows the screen-mode dialog modally: 1042 full screen, 1043 window,
  // anything else leaves the settings.
  virtual int ShowScreenModeDialog() = 0;
  // Writes info.txt as `below` beneath `base` (the save folder's base and
  // the file's path below it; its folder exists). Here at once, after the
  // processor clock's measurement; the running system's environment hands
  // the write to the end of the measurement instead, so the start does not
  // wait a quarter second for it.
  virtual void WriteInfoFile(const std::string& base, const std::string& below);
};
std::unique_ptr<qnBootEnvironment> MakeBootEnvironment();

// The dialog layer registers the screen-mode dialog here; without it the
// first-run choice leaves the settings as they are.
using qnScreenModeDialog = int (*)();
void SetScreenModeDialog(qnScreenModeDialog dialog);

inline constexpr int kScreenModeFullScreen = 1042;
inline constexpr int kScreenModeWindow = 1043;

int RunBootChecks(qnApplication* application);
int RunBootChecks(qnApplication* application, qnBootEnvironment& environment);

// The single-instance mutex: `exists` is set only when another holder has
// the name. Null (and `exists` 0) when the name is empty: nothing to check.
// A mutex that could not be made at all is returned with kFailed; one with
// no folder for locks (a player without a usable home and no other place)
// with kNoPlace, and the start then goes on without the check.
std::unique_ptr<pf::NamedMutex> CreateInstanceMutex(const char* name, int* exists);
// 1 when the program lies on a CD or DVD.
int IsRunningFromCd();
