// Image plane tasks driven as scripts drive them: messages from a script task
// to plane tasks in a tree whose screen runs on the software device (640 x 480,
// presented into a memory window), with a recording input task answering the
// button side. Each test runs in a scratch game folder, so that pictures and
// meshes can be written as files and read through the file manager.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "core/file_manager.h"
#include "core/input_devices.h"
#include "core/settings.h"
#include "graphics/plane_manager.h"
#include "graphics/screen.h"
#include "task/simple_plane_task.h"
#include "task/task_numbers.h"
#include "tests/graphics/fake_adapter.h"
#include "tests/graphics/tile_grid_settings.h"
#include "tests/support/task_fakes.h"
#include "tests/support/temp_dir.h"

namespace planetest {

class PlaneTaskFixture : public qvrtest::WrapperTest {
 protected:
  static constexpr int kScreenWidth = 640, kScreenHeight = 480;

  void SetUp() override {
    WrapperTest::SetUp();
    previous_ = std::filesystem::current_path();
    std::filesystem::current_path(dir_.path());
    InstallAdapter(pf::Fmt::X8R8G8B8);
    window_ = std::make_unique<pf::MemoryWindow>(kScreenWidth, kScreenHeight);
    qvrtest::ApplyTileGridSettings(settings_, kScreenWidth, kScreenHeight, kScreenWidth, kScreenHeight);
    screen_ = std::make_unique<qnScreen>(0, 1, 0, &settings_, &devices_, window_.get());
    ASSERT_EQ(screen_->GetPlaneManager(&planes_), 1);
    tree_ = std::make_unique<qvrtest::TaskTreeFixture>(true, 60, Customise(), nullptr, screen_.get());
    script_ = tree_->Create(0, kTaskTypeScript, "script");
    ASSERT_GT(script_, 0);
    input_ = tree_->Rec(tree_->root()->input_task_id());
    ASSERT_NE(input_, nullptr);
    input_->handled = {110, 111, 113, 114, 116, 117, 118, 119};
  }
  // A test's own input task class, registered before the tree is built.
  using FactoryHook = void (*)(qnTaskFactory&);
  virtual FactoryHook Customise() { return nullptr; }
  void TearDown() override {
    tree_.reset();
    screen_.reset();
    WrapperTest::TearDown();
    std::filesystem::current_path(previous_);
  }

  int32_t NewPlane(int32_t parent = -1) {
    const int32_t id = tree_->Create(parent < 0 ? script_ : parent, kTaskTypeSimplePlane, "plane");
    EXPECT_GT(id, 0);
    return id;
  }
  qnTaskSimplePlane* Plane(int32_t id) { return dynamic_cast<qnTaskSimplePlane*>(tree_->Find(id)); }
  intptr_t Msg(int32_t target, qvrtest::TestMessage type, intptr_t p1 = 0, intptr_t p2 = 0, intptr_t* out = nullptr) {
    return tree_->SendFrom(script_, target, type, p1, p2, 0, out);
  }
  template <typename T>
  intptr_t Msg(int32_t target, qvrtest::TestMessage type, intptr_t p1, T* p2) {
    return Msg(target, type, p1, TaskParam(p2));
  }
  int32_t ImagePlane(float x, float y, float w, float h, int32_t parent = -1) {
    const int32_t id = NewPlane(parent);
    qnPlaneGeometry g{x, y, 0, w, h, 0, 0, 0};
    Msg(id, 36, 0, &g);
    return id;
  }
  void Vec(int32_t id, qvrtest::TestMessage type, float x, float y, float z, int32_t selector = 0) {
    float v[3] = {x, y, z};
    Msg(id, type, selector, v);
  }
  std::vector<float> Read(int32_t id, qvrtest::TestMessage type, int32_t selector = 0) {
    std::vector<float> v(3, -99.0f);
    Msg(id, type, selector, v.data());
    return v;
  }
  int Visible(uint32_t owner) {
    int v = -1;
    screen_->GetPlaneVisible(owner, &v);
    return v;
  }
  // The task tree's second pass, as the game loop runs it once a frame.
  void Frame() { tree_->root()->Animate(++clock_); }
  // What the input task received of `type`, as (p1, p2).
  std::vector<std::pair<intptr_t, intptr_t>> ToInput(qvrtest::TestMessage type) const {
    std::vector<std::pair<intptr_t, intptr_t>> got;
    for (const qvrtest::TaskEvent& e : tree_->journal)
      if (e.kind == 'm' && e.task == input_->id() && e.type == type) got.push_back({e.p1, e.p2});
    return got;
  }
  std::vector<int32_t> LastRect() const {
    for (auto it = tree_->journal.rbegin(); it != tree_->journal.rend(); ++it) {
      if (it->kind == 'm' && it->task == input_->id() && it->type == 113) {
        const auto* r = TaskParamPtr<const int32_t>(it->p2);
        return {r[0], r[1], r[2], r[3]};
      }
    }
    return {};
  }
  void WriteGameFile(const std::string& name, const std::vector<uint8_t>& bytes) {
    dir_.WriteFile(name, std::string(bytes.begin(), bytes.end()));
  }

  qvrtest::TempDir dir_;
  std::filesystem::path previous_;
  qnFileManager files_;
  qnSettings settings_;
  qnInputDevices devices_{0};
  std::unique_ptr<pf::MemoryWindow> window_;
  std::unique_ptr<qnScreen> screen_;
  qnPlaneManager* planes_ = nullptr;
  std::unique_ptr<qvrtest::TaskTreeFixture> tree_;
  int32_t script_ = -1;
  qvrtest::RecordingTask* input_ = nullptr;
  int32_t clock_ = 0;
};

}  // namespace planetest
