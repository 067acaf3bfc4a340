/*
 * Checks the path that pf::GetSpecialFolderPath gives for a special folder, first with nothing
 * configured, then with a user-dirs.dirs file and environment variables in place. Both tests stub
 * the environment onto a fresh temporary folder before the first lookup, so the expected paths can
 * be built from that folder's own path.
 */
#include "platform/os/fs_user_folders.h"

#include <gtest/gtest.h>

#include "tests/support/scoped_env.h"
#include "tests/support/temp_dir.h"

namespace {

using pf::SpecialFolder;

// A failed lookup is recorded with EXPECT, since ASSERT can't be used in a function that returns a
// value; the caller's comparison still runs.
std::string Folder(SpecialFolder which) {
  std::string out;
  EXPECT_TRUE(pf::GetSpecialFolderPath(which, out));
  return out;
}

TEST(SpecialFolder, DefaultsBelowHomeWithoutConfiguration) {
  qvrtest::TempDir dir;
  qvrtest::ScopedEnv env;
  qvrtest::StubXdgEnvironment(env, dir.path());
  std::string home = dir.path() + "/home";
  struct Case {
    SpecialFolder which;
    std::string path;
  } cases[] = {
      {SpecialFolder::kDesktop, home + "/Desktop"},
      {SpecialFolder::kCommonDesktop, home + "/Desktop"},
      {SpecialFolder::kDocuments, home},
      {SpecialFolder::kPictures, home},
      {SpecialFolder::kAppData, home + "/.local/share"},
      {SpecialFolder::kCommonAppData, home + "/.local/share"},
      {SpecialFolder::kPrograms, home + "/.local/share/applications"},
      {SpecialFolder::kCommonPrograms, "/usr/local/share/applications"},
      {SpecialFolder::kTemp, "/tmp"},
      {SpecialFolder::kSystem, "/etc"},
  };
  for (const Case& c : cases) EXPECT_EQ(Folder(c.which), c.path) << static_cast<int>(c.which);
}

TEST(SpecialFolder, ReadsUserDirsFileAndEnvironment) {
  qvrtest::TempDir dir;
  qvrtest::ScopedEnv env;
  qvrtest::StubXdgEnvironment(env, dir.path());
  std::string home = dir.path() + "/home";
  // The unquoted relative value is skipped, so the later XDG_PICTURES_DIR line counts. In the
  // documents line the escaped quotes lose their backslashes and the final slash goes.
  dir.WriteFile("home/.config/user-dirs.dirs",
                "# written by the desktop\n"
                "XDG_DESKTOP_DIR=\"$HOME/Schreibtisch\"\n"
                "  XDG_DOCUMENTS_DIR=\"/data/My \\\"Docs\\\"/\"\n"
                "XDG_PICTURES_DIR=relative-is-ignored\n"
                "XDG_PICTURES_DIR=\"$HOME/画像\"\n");
  env.Set("XDG_DATA_HOME", dir.path() + "/data-home/");
  // The relative entry is passed over: the first absolute one, /usr/share, becomes the base of
  // kCommonPrograms.
  env.Set("XDG_DATA_DIRS", "relative:/usr/share:/other");
  env.Set("TMPDIR", "/var/tmp/");
  EXPECT_EQ(Folder(SpecialFolder::kDesktop), home + "/Schreibtisch");
  EXPECT_EQ(Folder(SpecialFolder::kDocuments), "/data/My \"Docs\"");
  EXPECT_EQ(Folder(SpecialFolder::kPictures), home + "/画像");
  EXPECT_EQ(Folder(SpecialFolder::kAppData), dir.path() + "/data-home");
  EXPECT_EQ(Folder(SpecialFolder::kCommonPrograms), "/usr/share/applications");
  EXPECT_EQ(Folder(SpecialFolder::kTemp), "/var/tmp");

  env.Set("XDG_DESKTOP_DIR", "/elsewhere/desk");  // the environment wins over the file
  EXPECT_EQ(Folder(SpecialFolder::kDesktop), "/elsewhere/desk");
}

}  // namespace
