// Loading the movie decoder module: found in the first folder that holds it,
// and a clear reason, never a crash, when it is missing or is no module of
// ours.
#include "platform/movie/movie_decoder_module.h"

#include <dlfcn.h>
#include <gtest/gtest.h>
#include <zlib.h>

#include <filesystem>
#include <string>
#include <vector>

#include "platform/os/fs_info.h"
#include "tests/support/temp_dir.h"

namespace {

namespace fs = std::filesystem;

// The folder the build put the module in: the last one a program of the
// build tree looks in.
std::string BuiltModuleFolder() {
  const std::vector<std::string> folders = pf::MovieDecoderModuleFolders();
  return folders.empty() ? std::string() : folders.back();
}

TEST(MovieDecoderModule, AProgramOfTheBuildTreeLooksBesideItselfThenWhereTheBuildPutTheModule) {
  const std::vector<std::string> folders = pf::MovieDecoderModuleFolders();
  ASSERT_EQ(folders.size(), 2u);
  EXPECT_EQ(fs::path(folders[0]), fs::path(pf::GetProgramPath()).parent_path());
  EXPECT_TRUE(fs::is_regular_file(fs::path(folders[1]) / pf::MovieDecoderModuleFileName())) << folders[1];
}

TEST(MovieDecoderModule, TheFirstFolderHoldingTheModuleServes) {
  qvrtest::TempDir empty;
  std::string error;
  EXPECT_NE(pf::by_path::LoadMovieDecoderModule({empty.path(), BuiltModuleFolder()}, &error), nullptr) << error;
}

TEST(MovieDecoderModule, AMissingOrForeignModuleIsReportedWithItsPlace) {
  qvrtest::TempDir dir;
  const std::string file = pf::MovieDecoderModuleFileName();
  fs::create_directories(dir.Join("empty"));
  // Bytes that are no shared library at all.
  dir.WriteFile("junk/" + file, "not a shared library");
  // A real shared library without the decoder's entry: the compression
  // library this program links.
  Dl_info zlib{};
  ASSERT_NE(dladdr(reinterpret_cast<void*>(&zlibVersion), &zlib), 0);
  fs::create_directories(dir.Join("foreign"));
  fs::copy_file(zlib.dli_fname, dir.Join("foreign/" + file));

  struct Case {
    std::vector<std::string> folders;
    std::vector<std::string> reason;  // each must appear in the error
  };
  const Case cases[] = {
      {{}, {file, "missing", "no folder"}},
      {{dir.Join("empty")}, {file, "missing", dir.Join("empty")}},
      {{dir.Join("empty"), dir.Join("junk")}, {dir.Join("junk/" + file), "does not load"}},
      {{dir.Join("foreign")}, {dir.Join("foreign/" + file), "no entry", pf::kMovieDecoderEntryName}},
  };
  for (const Case& c : cases) {
    std::string error;
    EXPECT_EQ(pf::by_path::LoadMovieDecoderModule(c.folders, &error), nullptr);
    for (const std::string& part : c.reason) EXPECT_NE(error.find(part), std::string::npos) << error << " / " << part;
  }
}

}  // namespace
