// A scratch game folder as the current folder, with the file manager that
// the decoders open their files through.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "core/file_manager.h"
#include "tests/support/temp_dir.h"

namespace qvrtest {

class SoundFiles : public testing::Test {
 protected:
  void SetUp() override {
    previous_ = std::filesystem::current_path();
    std::filesystem::current_path(dir_.path());
  }
  void TearDown() override { std::filesystem::current_path(previous_); }
  void Write(const std::string& name, const std::string& bytes) { dir_.WriteFile(name, bytes); }

  TempDir dir_;
  std::filesystem::path previous_;
  qnFileManager manager_;
};

}  // namespace qvrtest
