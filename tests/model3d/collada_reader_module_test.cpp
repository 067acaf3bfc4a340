// The COLLADA reader lives in a module mapped at the first model: found in
// the first folder that holds it, with a clear reason when it is missing or
// lacks an entry, and the program's reads go through it.
#include "platform/collada/collada_reader_module.h"

#include <dlfcn.h>
#include <gtest/gtest.h>
#include <zlib.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "platform/collada/collada_document.h"
#include "platform/os/fs_info.h"
#include "tests/support/temp_dir.h"

namespace {

namespace fs = std::filesystem;

constexpr const char* kSmallDocument =
    "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n"
    "<COLLADA xmlns=\"http://www.collada.org/2005/11/COLLADASchema\" version=\"1.4.1\">"
    "<asset><up_axis>Y_UP</up_axis></asset></COLLADA>\n";

TEST(ColladaReaderModule, AProgramOfTheBuildTreeFindsTheModuleWhereTheBuildPutIt) {
  const std::vector<std::string> folders = pf::ColladaReaderModuleFolders();
  ASSERT_EQ(folders.size(), 2u);
  EXPECT_EQ(fs::path(folders[0]), fs::path(pf::GetProgramPath()).parent_path());
  EXPECT_TRUE(fs::is_regular_file(fs::path(folders[1]) / pf::ColladaReaderModuleFileName())) << folders[1];

  qvrtest::TempDir empty;
  pf::ColladaReaderEntries entries;
  std::string error;
  ASSERT_TRUE(pf::by_path::LoadColladaReaderModule({empty.path(), folders[1]}, &entries, &error)) << error;
  ASSERT_NE(entries.load, nullptr);
  std::unique_ptr<pf::ColladaElement> root(entries.load(kSmallDocument, "file:///small.dae", nullptr));
  ASSERT_NE(root, nullptr);
  EXPECT_EQ(root->name, "COLLADA");
  ASSERT_NE(root->Child("asset"), nullptr);
  EXPECT_NE(entries.parse_only, nullptr);
  // The program's own reads take the same module.
  std::unique_ptr<pf::ColladaElement> again = pf::LoadColladaDocument(kSmallDocument, "file:///small.dae");
  ASSERT_NE(again, nullptr);
  EXPECT_EQ(again->children.size(), root->children.size());
}

TEST(ColladaReaderModule, AMissingOrForeignModuleIsReportedWithItsPlace) {
  qvrtest::TempDir dir;
  const std::string file = pf::ColladaReaderModuleFileName();
  fs::create_directories(dir.Join("empty"));
  dir.WriteFile("junk/" + file, "not a shared library");
  // A real shared library without the reader's entries: the compression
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
      {{}, {"the COLLADA reader", file, "missing", "no folder"}},
      {{dir.Join("empty")}, {file, "missing", dir.Join("empty")}},
      {{dir.Join("empty"), dir.Join("junk")}, {dir.Join("junk/" + file), "does not load"}},
      {{dir.Join("foreign")}, {dir.Join("foreign/" + file), "no entry", pf::kColladaLoadEntryName}},
  };
  for (const Case& c : cases) {
    pf::ColladaReaderEntries entries;
    std::string error;
    EXPECT_FALSE(pf::by_path::LoadColladaReaderModule(c.folders, &entries, &error));
    EXPECT_EQ(entries.load, nullptr);
    for (const std::string& part : c.reason) EXPECT_NE(error.find(part), std::string::npos) << error << " / " << part;
  }
}

}  // namespace
