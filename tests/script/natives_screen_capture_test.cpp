// Screen natives on a real screen: the logical size, the perspective
// distance of the plane manager, and the frame capture's switch and
// numbers; without a screen they write nothing and read 0.
#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <cstring>

#include "tests/script/screen_script_fixture.h"
#include "tests/support/scene_task_fakes.h"

namespace {

using ScreenNatives = scripttest::ScreenScriptTest;

// Reads back a word that a native wrote into script memory, copying the bytes so that the address
// needs no alignment. The tests call screen natives with plain words as arguments, then compare
// memory, results and the state of the screen itself.
uint32_t CaptureWordAt(qnScriptVm& vm, uint32_t address) {
  uint32_t w = 0;
  std::memcpy(&w, vm.data() + address, 4);
  return w;
}

TEST_F(ScreenNatives, LogicalSizeAndPerspectiveDistance) {
  EXPECT_EQ(Call(8, {0, 4}).run_code, qn::kScriptContinue);
  EXPECT_EQ(CaptureWordAt(vm(), 0), 640u);
  EXPECT_EQ(CaptureWordAt(vm(), 4), 480u);
  // The argument is a 32-bit word, so the float is passed as its bits.
  Call(12, {std::bit_cast<uint32_t>(250.5f)});
  qnPlaneManager* planes = nullptr;
  ASSERT_TRUE(screen->GetPlaneManager(&planes));
  EXPECT_EQ(planes->perspective_distance(), 250.5f);
}

TEST_F(ScreenNatives, CaptureSwitchesAndCountsFromTheStartNumber) {
  std::strcpy(reinterpret_cast<char*>(vm().data() + 100), "shot");
  EXPECT_EQ(Call(565, {}).result, 0u);
  // The arguments are the switch, the address of the name and the start number.
  Call(441, {1, 100, 42});
  EXPECT_EQ(Call(565, {}).result, 1u);
  EXPECT_EQ(Call(566, {}).result, 42u);
  std::string name;
  ASSERT_TRUE(screen->FrameDumpName(42, &name));
  EXPECT_EQ(name, "shot/shot_0000000042.bmp");
  Call(441, {0, 100, 7});
  EXPECT_EQ(Call(565, {}).result, 0u);
  // The number is stored even when the call switches the capture off.
  EXPECT_EQ(Call(566, {}).result, 7u);
}

TEST(ScreenNativesWithoutScreen, WriteNothingAndReadZero) {
  qvrtest::SceneTaskTree tree;
  const int32_t host = tree.NewHost();
  // The fill makes an untouched word differ from a written 0.
  std::memset(tree.Vm(host).data(), 0xAA, 8);
  tree.Call(host, 8, {0, 4});
  EXPECT_EQ(CaptureWordAt(tree.Vm(host), 0), 0xAAAAAAAAu);
  tree.Call(host, 12, {std::bit_cast<uint32_t>(1.0f)});
  tree.Call(host, 441, {1, 0, 3});
  EXPECT_EQ(tree.Call(host, 565, {}).result, 0u);
  EXPECT_EQ(tree.Call(host, 566, {}).result, 0u);
}

}  // namespace
