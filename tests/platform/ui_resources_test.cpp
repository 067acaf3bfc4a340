/*
 * Checks the menus, accelerators, dialogs and icons the program carries within itself, and the
 * text format that describes such resources. The tests of built-in resources look them up by
 * number and compare them with values written out here, so a change to one has to be made in both
 * places. The last two tests bring their own small texts: ParseResourceText splits a text into
 * statements, and ReadIconBlock turns an icon statement into pixels.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/ui/icon.h"
#include "platform/ui/resource_icons.h"
#include "platform/ui/resource_store.h"
#include "platform/ui/resource_text.h"

namespace {

using namespace pf;

TEST(UiResources, EveryBuiltInFileReads) {
  const std::vector<std::string> errors = ResourceLoadErrors();
  EXPECT_TRUE(errors.empty()) << (errors.empty() ? "" : errors.front());
}

// The popups in order with their commands, "-" for a separator, "!" after a
// greyed command.
std::vector<std::string> Outline(const std::vector<MenuTemplateItem>& items) {
  std::vector<std::string> out;
  for (const MenuTemplateItem& item : items) {
    if (item.kind == MenuTemplateItem::Kind::kPopup) {
      out.push_back("[" + item.text_utf8 + "]");
      // A popup's items follow its title directly and nothing marks where they end, so the
      // expected lists below are flat as well.
      for (const std::string& inner : Outline(item.items)) out.push_back(inner);
    } else if (item.kind == MenuTemplateItem::Kind::kSeparator) {
      out.push_back("-");
    } else {
      out.push_back(std::to_string(item.id) + " " + item.text_utf8 + (item.grayed ? "!" : ""));
    }
  }
  return out;
}

TEST(UiResources, TheTwoMainMenusHoldTheirCommands) {
  const std::vector<std::string> common_system = {"[システム(&S)]", "119 タイトル画面に戻る(&T)",
                                                  "40045 セーブフォルダを開く(&S)", "-", "40002 ゲームの終了(&X)"};
  const std::vector<std::string> common_view = {"[表示(&V)]",
                                                "40008 フルスクリーン(&F)",
                                                "40009 ウィンドウ(&W)",
                                                "40021 最小化(&S)",
                                                "-",
                                                "40034 メッセージウィンドウ位置を戻す(&R)"};
  const std::vector<std::string> help = {
      "[ヘルプ(&H)]",           "118 オンラインマニュアル(&M)", "-", "40041 バージョン情報(&A)",
      "40019 システム情報(&S)", "40037 システム詳細情報(&I)"};
  // The lists are joined in the order the popups stand in the menu, since the comparison of whole
  // vectors fails on any shift.
  std::vector<std::string> normal = common_system;
  normal.insert(normal.end(), common_view.begin(), common_view.end());
  for (const char* s : {"[設定(&C)]", "40027 ゲーム環境設定(&C)", "40011 システムボリューム設定(&V)"})
    normal.push_back(s);
  normal.insert(normal.end(), help.begin(), help.end());

  std::vector<std::string> debug = common_system;
  debug.insert(debug.end(), common_view.begin(), common_view.end());
  for (const char* s : {"[設定(&C)]", "40027 ゲーム環境設定(&C)", "40011 システムボリューム設定(&V)", "-",
                        "40043 セーブフォルダの設定(&S)!"}) {
    debug.push_back(s);
  }
  debug.insert(debug.end(), help.begin(), help.end());
  for (const char* s : {"[デバッグ(&D)]", "40030 画面キャプチャ(&P)", "40047 メッセージリスト(&M)",
                        "40052 シーンリスト(&S)", "-", "40049 全てのイメージを保存(&I)!"}) {
    debug.push_back(s);
  }
  // Fatal checks, because the comparisons below dereference both results.
  ASSERT_NE(FindMenuTemplate(104), nullptr);
  ASSERT_NE(FindMenuTemplate(105), nullptr);
  EXPECT_EQ(Outline(*FindMenuTemplate(104)), normal);
  EXPECT_EQ(Outline(*FindMenuTemplate(105)), debug);
  EXPECT_EQ(FindMenuTemplate(106), nullptr);
}

TEST(UiResources, TheMainAcceleratorsAreAltEnterF4AndF1) {
  const AcceleratorTable* table = FindAcceleratorTable(101);
  ASSERT_NE(table, nullptr);
  struct Case {
    uint16_t key;
    uint16_t command;
  };
  // Function key codes are consecutive, so VK_F1 + 3 is F4. Commands 40002 and 40021 are also
  // items of the main menus above: end the game and minimise.
  const Case cases[] = {{VK_RETURN, 40012}, {VK_F1 + 3, 40002}, {VK_F1, 40021}};
  // The size comes first because the loop reads three entries without a check of its own; a fourth
  // accelerator fails here too.
  ASSERT_EQ(table->size(), 3u);
  for (size_t i = 0; i < 3; ++i) {
    EXPECT_EQ((*table)[i].modifiers, Accelerator::kAlt) << i;
    EXPECT_EQ((*table)[i].key, cases[i].key) << i;
    EXPECT_EQ((*table)[i].command, cases[i].command) << i;
  }
}

TEST(UiResources, DialogTemplatesCarryTheControlsTheirProceduresAddress) {
  struct Case {
    int32_t dialog;
    std::vector<int32_t> ids;
  };
  // Each list holds the ids that must be present; a template may have further controls, and their
  // order does not matter.
  const Case cases[] = {
      {112, {1031, 1032, 1034, 1035, 1036, 1037, 1040, 1041, 1}},
      {139, {1045, 1046, 1, 2}},
  };
  for (const Case& c : cases) {
    const DialogTemplate* t = FindDialogTemplate(c.dialog);
    ASSERT_NE(t, nullptr) << c.dialog;
    for (int32_t id : c.ids) {
      bool found = false;
      for (const ControlTemplate& control : t->controls) found = found || control.id == id;
      EXPECT_TRUE(found) << c.dialog << " lacks " << id;
    }
  }
  // Not null here: the loop above has already ended the test if template 112 or 139 was not found.
  const DialogTemplate* info = FindDialogTemplate(112);
  EXPECT_EQ(info->caption_utf8, "デバッグ情報");
  EXPECT_TRUE(info->modeless);
  // These checks run only for a control that is there; a missing 1040, 1041 or 1045 is reported by
  // the id loop above.
  for (const ControlTemplate& control : info->controls) {
    if (control.id == 1040) {
      EXPECT_EQ(control.text_utf8, "TASK(Exec) Cycle");
    }
    if (control.id == 1041) {
      EXPECT_EQ(control.text_utf8, "TASK(Draw) Cycle");
    }
  }
  for (const ControlTemplate& control : FindDialogTemplate(139)->controls) {
    if (control.id == 1045) {
      EXPECT_EQ(control.limit, 259u);
    }
  }
}

// The program's own icon: a picture with transparent corners, handed out as
// a handle like an icon read from a file.
TEST(UiResources, TheProgramIconIsBuiltIn) {
  const IconImage* icon = FindIconResource(103);
  ASSERT_NE(icon, nullptr);
  ASSERT_EQ(icon->width, 32);
  ASSERT_EQ(icon->height, 32);
  ASSERT_EQ(icon->bgra.size(), 32u * 32u * 4u);
  // Alpha is the last of a pixel's four bytes, so index 3 belongs to pixel (0, 0); the middle
  // pixel (16, 16) has its alpha at 528 * 4 + 3 = 2115.
  EXPECT_EQ(icon->bgra[3], 0) << "the top left corner is transparent";
  EXPECT_EQ(icon->bgra[(16 * 32 + 16) * 4 + 3], 255) << "the middle is opaque";
  const uintptr_t handle = LoadIconResource(103);
  ASSERT_NE(handle, 0u);
  ASSERT_NE(FindIcon(handle), nullptr);
  EXPECT_EQ(FindIcon(handle)->bgra, icon->bgra);
  DestroyIcon(handle);
  EXPECT_EQ(LoadIconResource(104), 0u);
}

TEST(UiResources, IconBlocksMustDrawAWholePicture) {
  struct Case {
    const char* text;
    bool ok;
  };
  const Case cases[] = {
      {"icon 1 2 2\n colour a 11223344\n colour b FFFFFF00\n row \"ab\"\n row \"ba\"\nend\n", true},
      {"icon 1 2 2\n colour a 11223344\n row \"aa\"\nend\n", false},               // a row short
      {"icon 1 2 1\n colour a 11223344\n row \"aaa\"\nend\n", false},              // a row too wide
      {"icon 1 2 1\n colour a 11223344\n row \"ab\"\nend\n", false},               // b names no colour
      {"icon 1 2 1\n colour a 112233\n row \"aa\"\nend\n", false},                 // not RRGGBBAA
      {"icon 1 2 1\n colour ab 11223344\n row \"aa\"\nend\n", false},              // not one letter
      {"icon 1 2 1\n colour a 11223344\n row \"aa\"\n row \"aa\"\nend\n", false},  // a row more
      {"icon 1 0 1\nend\n", false},
      {"icon 1 300 1\nend\n", false},
      {"icon 1 2 1\n pixel a\nend\n", false},
  };
  for (const Case& c : cases) {
    std::vector<ui_detail::ResourceStatement> out;
    std::string error;
    // Every text here, good or bad, has to pass the parser: it looks at statements and blocks
    // only, and what an icon's lines mean is left to ReadIconBlock.
    ASSERT_TRUE(ui_detail::ParseResourceText(c.text, {"icon"}, out, error)) << c.text;
    ASSERT_EQ(out.size(), 1u);
    int32_t id = 0;
    IconImage icon;
    EXPECT_EQ(ui_detail::ReadIconBlock(out[0], id, icon, error), c.ok) << c.text << error;
    EXPECT_EQ(error.empty(), c.ok) << c.text;
    // A colour is written RRGGBBAA but stored blue first: 11223344 becomes 33 22 11 44, and
    // FFFFFF00 stays FF FF FF 00.
    if (c.ok) {
      EXPECT_EQ(id, 1);
      // B, G, R, A of "ab" then "ba".
      EXPECT_EQ(icon.bgra, (std::vector<uint8_t>{0x33, 0x22, 0x11, 0x44, 0xFF, 0xFF, 0xFF, 0x00, 0xFF, 0xFF, 0xFF, 0x00,
                                                 0x33, 0x22, 0x11, 0x44}));
    }
  }
}

TEST(UiResources, TheTextFormatRefusesBrokenBlocksAndQuotes) {
  using ui_detail::ParseResourceText;
  using ui_detail::ResourceStatement;
  struct Case {
    const char* text;
    bool ok;
  };
  const Case cases[] = {
      {"menu 1\n  item 2 \"a \\\"b\\\"\"\nend\n", true},
      {"# only a comment\n\n", true},
      {"menu 1\n  item 2 \"open\nend\n", false},
      {"end\n", false},
      {"menu 1\n  item 2 \"x\"\n", false},
      {"menu 1\nmenu 2\nmenu 3\nmenu 4\nmenu 5\nmenu 6\nmenu 7\nmenu 8\nmenu 9\n", false},
  };
  for (const Case& c : cases) {
    std::vector<ResourceStatement> out;
    std::string error;
    // The set in braces names the words that open a block and need an "end"; item is not among
    // them, so it stands as a single line inside its menu.
    EXPECT_EQ(ParseResourceText(c.text, {"menu"}, out, error), c.ok) << c.text;
    EXPECT_EQ(error.empty(), c.ok) << c.text;
  }
  std::vector<ResourceStatement> out;
  std::string error;
  // The backslashes only protect the inner quotes and are dropped when the text is read. The #
  // after the closing quote starts a comment, which adds no token, so the item keeps three: item,
  // 2 and the text.
  ASSERT_TRUE(ParseResourceText("menu 1\n  item 2 \"a \\\"b\\\"\" # note\nend\n", {"menu"}, out, error));
  ASSERT_EQ(out.size(), 1u);
  ASSERT_EQ(out[0].children.size(), 1u);
  ASSERT_EQ(out[0].children[0].tokens.size(), 3u);
  EXPECT_EQ(out[0].children[0].tokens[2].text, "a \"b\"");
  EXPECT_TRUE(out[0].children[0].tokens[2].quoted);
}

}  // namespace
