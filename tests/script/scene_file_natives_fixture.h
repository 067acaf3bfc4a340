// Natives that read scene files, called from scripts on real script tasks:
// a game folder with a "scene" folder, made the current folder as the
// engine's is, and a file manager over it. A test writes its scene files
// with Write in its SetUp.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "core/file_manager.h"
#include "tests/script/library_natives_fixture.h"
#include "tests/support/native_call_lines.h"
#include "tests/support/table_file_resolver.h"
#include "tests/support/temp_dir.h"

namespace qvrtest {

class SceneFileNatives : public LibraryNatives {
 protected:
  void SetUp() override {
    std::filesystem::create_directories(dir.Join("game/scene"));
    previous_ = std::filesystem::current_path();
    std::filesystem::current_path(dir.Join("game"));
    qn::SetScriptResourceResolver(ResolveTableFilesForTests);
  }
  void TearDown() override {
    qn::SetScriptResourceResolver(nullptr);
    std::filesystem::current_path(previous_);
  }
  // A file of the test's folder ("game/scene/story.vls").
  void Write(const std::string& name, const std::vector<uint8_t>& bytes) {
    dir.WriteFile(name, std::string(bytes.begin(), bytes.end()));
  }

  // A call with the words as the assembler reads them; a pushed result goes to G<store>.
  static std::string Call(uint32_t native, std::vector<std::string> words, uint32_t store = kUnread) {
    return NativeCallLines(native, words, store);
  }
  // Where the results that no test reads go.
  static constexpr uint32_t kUnread = 4000;
  int32_t Int(uint32_t at) const { return static_cast<int32_t>(Word(at)); }

  TempDir dir;
  qnFileManager manager;

 private:
  std::filesystem::path previous_;
};

}  // namespace qvrtest
