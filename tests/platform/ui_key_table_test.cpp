// The desktop's key positions (USB usage ids) to the virtual-key codes that
// the settings store for the 64 buttons.
#include <gtest/gtest.h>

#include <set>

#include "platform/ui/input_event.h"

namespace {

TEST(KeyTable, KnownPositionsGiveTheirCodes) {
  struct Case {
    int usage;
    int vk;
  } cases[] = {
      {4, 'A'},    {29, 'Z'},   {30, '1'},   {38, '9'},  {39, '0'},  {40, 0x0D},  {41, 0x1B},  {42, 0x08},
      {43, 0x09},  {44, 0x20},  {45, 0xBD},  {58, 0x70}, {69, 0x7B}, {104, 0x7C}, {115, 0x87}, {89, 0x61},
      {97, 0x69},  {98, 0x60},  {79, 0x27},  {80, 0x25}, {81, 0x28}, {82, 0x26},  {224, 0x11}, {225, 0x10},
      {226, 0x12}, {228, 0x11}, {229, 0x10}, {0, 0},     {-1, 0},    {1000, 0},  // nothing there
  };
  for (const Case& c : cases) EXPECT_EQ(pf::ScancodeToVirtualKey(c.usage), c.vk) << c.usage;
}

// Every code of the key-name list (digits, letters, F1-F24, the numeric pad)
// can be produced by some key, so any stored binding can be pressed.
TEST(KeyTable, EveryNamedCodeIsReachable) {
  std::set<int> produced;
  for (int usage = 0; usage < 512; ++usage) {
    const int vk = pf::ScancodeToVirtualKey(usage);
    EXPECT_GE(vk, 0);
    EXPECT_LT(vk, 256);
    if (vk) produced.insert(vk);
  }
  std::set<int> wanted;
  for (int vk = 48; vk <= 57; ++vk) wanted.insert(vk);
  for (int vk = 65; vk <= 90; ++vk) wanted.insert(vk);
  for (int vk = 96; vk <= 107; ++vk) wanted.insert(vk);
  for (int vk = 109; vk <= 111; ++vk) wanted.insert(vk);
  for (int vk = 112; vk <= 135; ++vk) wanted.insert(vk);
  for (int vk : {186, 187, 188, 189, 190, 191, 192, 219, 220, 221, 222, 226}) wanted.insert(vk);
  for (int vk : wanted) EXPECT_TRUE(produced.count(vk)) << vk;
}

}  // namespace
