// A FIFO or a device where a game or settings file should be: every opener
// refuses it at once instead of waiting for a peer.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "platform/os/by_path_files.h"
#include "platform/os/file_io.h"
#include "platform/os/fs_whole_file.h"
#include "platform/ui/icon.h"
#include "tests/support/fifo_probe.h"
#include "tests/support/temp_dir.h"

namespace {

TEST(FifoFiles, EveryOpenerRefusesAFifoOrADeviceWithoutWaiting) {
  qvrtest::TempDir dir;
  const std::string fifo = dir.Join("game.int");
  // This one FIFO serves every opener in turn, so an opener that replaced or removed it would
  // change what the later ones are tested against.
  ASSERT_TRUE(qvrtest::MakeFifo(fifo));
  auto handle_opens = [](pf::FileAccess access, pf::FileDisposition disposition) {
    // The copy capture is needed because the returned closure outlives the parameters of
    // handle_opens.
    return [=](const std::string& path) {
      pf::FileHandle file;
      return pf::by_path::OpenFile(file, path, access, disposition);
    };
  };
  struct Opener {
    const char* name;
    std::function<bool(const std::string&)> opens;
  } openers[] = {
      {"read existing", handle_opens(pf::FileAccess::kRead, pf::FileDisposition::kOpenExisting)},
      {"read or create", handle_opens(pf::FileAccess::kRead, pf::FileDisposition::kOpenAlways)},
      {"write existing", handle_opens(pf::FileAccess::kWrite, pf::FileDisposition::kOpenExisting)},
      {"write replacing", handle_opens(pf::FileAccess::kWrite, pf::FileDisposition::kCreateAlways)},
      {"write truncating", handle_opens(pf::FileAccess::kWrite, pf::FileDisposition::kTruncateExisting)},
      {"whole file",
       [](const std::string& path) {
         std::string bytes;
         // Every result other than kMissing counts as opened, so a refusal has to be reported as
         // kMissing to pass.
         return pf::by_path::ReadWholeFile(path, 1 << 20, bytes) != pf::WholeFileResult::kMissing;
       }},
      {"icon", [](const std::string& path) { return pf::by_path::LoadIconFromFile(path, 0) != 0; }},
      // The same paths reached beneath the root.
      {"whole file beneath",
       [](const std::string& path) {
         std::string bytes;
         // Dropping the leading slash makes the path relative to the root "/": "/tmp/x/game.int"
         // becomes "tmp/x/game.int".
         return pf::ReadWholeFileBeneath("/", path.substr(1), 1 << 20, bytes) != pf::WholeFileResult::kMissing;
       }},
      {"icon beneath",
       [](const std::string& path) { return pf::LoadIconFromFileBeneath("/", path.substr(1), 0) != 0; }},
  };
  for (const Opener& o : openers) {
    // Nine openers on two paths make 18 probes, and the EXPECT checks let the rest run after one
    // fails.
    for (const std::string& path : {fifo, std::string("/dev/null")}) {
      // Starting at true means that a probe which never gets as far as storing a result fails the
      // refusal check instead of passing it by default.
      bool opened = true;
      EXPECT_TRUE(qvrtest::RunWithoutAPeer({fifo}, [&] { opened = o.opens(path); })) << o.name << " waited on " << path;
      EXPECT_FALSE(opened) << o.name << " " << path;
    }
  }
}

}  // namespace
