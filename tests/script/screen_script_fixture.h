// Script natives on a real screen: a 640 x 480 screen over the software
// device (256-pixel tiles, three across and two down) inside a scratch game
// folder with the picture codecs, handed to the script tasks of a scene task
// tree. Pictures of the "image" category resolve as "<name>.hg3" in the folder.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>

#include "core/input_devices.h"
#include "core/settings.h"
#include "graphics/plane_manager.h"
#include "graphics/screen.h"
#include "graphics/texture_tiles.h"
#include "platform/gfx/memory_window.h"
#include "script/natives_resource_path.h"
#include "tests/graphics/image_cache_fixture.h"
#include "tests/graphics/tile_grid_settings.h"
#include "tests/support/scene_task_fakes.h"

namespace scripttest {

inline int32_t ResolvePictures(const char* name, const char* category, char* destination, size_t capacity) {
  if (std::strcmp(category, "image") != 0) return 0;
  const std::string path = std::string(name) + ".hg3";
  if (path.size() + 1 > capacity) return 0;
  std::memcpy(destination, path.c_str(), path.size() + 1);
  return 1;
}

class ScreenScriptTest : public cache_test::GameFolderTest {
 protected:
  void SetUp() override {
    GameFolderTest::SetUp();
    qvrtest::ApplyTileGridSettings(settings, 640, 480, 640, 480);
    screen = std::make_unique<qnScreen>(0, 1, 0, &settings, &input, &window);
    tree = std::make_unique<qvrtest::SceneTaskTree>();
    tree->manager.reset();
    tree->manager = std::make_unique<qnTaskManager>(
        60, nullptr, std::make_unique<qvrtest::FakeScreenPort>(true, nullptr, screen.get()), &tree->factory,
        &tree->settings);
    qn::SetScriptResourceResolver(ResolvePictures);
    host = tree->NewHost();
  }
  void TearDown() override {
    tree.reset();
    screen.reset();
    GameFolderTest::TearDown();
  }
  qnTextureTiles& tiles() {
    qnPlaneManager* planes = nullptr;
    screen->GetPlaneManager(&planes);
    return *planes->Tiles();
  }
  qvrtest::SceneTaskTree::CallResult Call(uint32_t native, std::vector<uint32_t> args) {
    return tree->Call(host, native, std::move(args));
  }
  qnScriptVm& vm() { return tree->Vm(host); }

  qnSettings settings;
  qnInputDevices input{0};
  pf::MemoryWindow window{640, 480};
  std::unique_ptr<qnScreen> screen;
  std::unique_ptr<qvrtest::SceneTaskTree> tree;
  int32_t host = -1;
};

}  // namespace scripttest
