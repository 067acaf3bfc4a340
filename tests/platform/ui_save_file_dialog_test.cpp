// The save-file dialog driven as a player would: names typed, items picked,
// the overwrite question answered, against a small folder the test makes.
#include "platform/ui/save_file_dialog.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "platform/os/text_codec.h"
#include "platform/ui/controls.h"
#include "platform/ui/dialog.h"
#include "platform/ui/message_box.h"
#include "platform/ui/window.h"
#include "tests/support/temp_dir.h"

namespace {

using pf::DialogInput;
using SaveInputKind = pf::DialogInput::Kind;

// Plays the user's part in a folder made for each test. SetUp fills the folder and request_, Run
// shows the dialog through GetSaveFileName and feeds it inputs, and the members below then hold
// what was seen: the box texts, the list, the title. A run that chooses a file leaves its path in
// request_, so a test that wants to start in the folder again has to set path_utf8 first.
class UiSaveFileDialog : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_.WriteFile("a.bmp", "BM");
    dir_.WriteFile("b.TXT", "text");
    // Matches *.bmp, yet no list expected below contains it: names that begin with a dot are not
    // shown.
    dir_.WriteFile(".hidden.bmp", "BM");
    dir_.WriteFile("sub/c.bmp", "BM");
    request_.kinds = {{"画像(*.bmp)", "*.bmp"}, {"全てのファイル(*.*)", "*.*"}};
    request_.title_utf8 = "保存先";
    request_.default_extension = "bmp";
    request_.path_utf8 = dir_.path();
    pf::SetMessageBoxAnswerer([this](const pf::MessageBoxRequest& r) {
      boxes_.push_back(r.text_utf8);
      return box_answer_;
    });
  }
  // Both answerers hold this fixture's address and are kept outside it, so they must go before it
  // does.
  void TearDown() override {
    pf::SetDialogAnswerer(nullptr);
    pf::SetMessageBoxAnswerer(nullptr);
  }
  // Runs the dialog with the inputs; a dialog they leave open is cancelled.
  bool Run(const std::vector<DialogInput>& inputs) {
    pf::SetDialogAnswerer([this, inputs](pf::HWND dialog, int32_t) {
      caption_ = pf::SjisToUtf8Lossy(pf::GetWindowText(dialog));
      for (const DialogInput& input : inputs) {
        if (!pf::IsDialog(dialog)) return;
        pf::ApplyDialogInput(dialog, input);
        listed_ = Items(dialog);
      }
    });
    return pf::GetSaveFileName(0, request_);
  }
  static std::vector<std::string> Items(pf::HWND dialog) {
    std::vector<std::string> items;
    const pf::LRESULT count = pf::SendDlgItemMessage(dialog, pf::kSaveFileList, pf::LB_GETCOUNT, 0, 0);
    for (pf::LRESULT i = 0; i < count; ++i) {
      char text[300] = {};
      pf::SendDlgItemMessage(dialog, pf::kSaveFileList, pf::LB_GETTEXT, static_cast<pf::WPARAM>(i),
                             reinterpret_cast<pf::LPARAM>(text));
      items.push_back(text);
    }
    return items;
  }
  static DialogInput Type(const std::string& text) { return {SaveInputKind::kType, pf::kSaveFileNameField, text, 0}; }
  static DialogInput Ok() { return {SaveInputKind::kClick, pf::IDOK, {}, 0}; }

  qvrtest::TempDir dir_;
  pf::SaveFileRequest request_;
  std::vector<std::string> boxes_;
  int box_answer_ = pf::IDYES;
  std::vector<std::string> listed_;
  std::string caption_;
};

TEST_F(UiSaveFileDialog, TypedNamesBecomePathsInTheFolderShown) {
  const std::string too_long(300, 'x');
  struct Case {
    std::vector<DialogInput> inputs;
    int box_answer;
    bool chosen;
    std::string path;  // relative to the folder; "" when nothing is chosen
    size_t boxes;
  };
  // The extension is added before the check for an existing file: "a" becomes a.bmp, which is
  // there, so one box asks. "sub" names a folder and is entered instead, with no extension and no
  // box.
  const Case cases[] = {
      {{Type("shot"), Ok()}, pf::IDYES, true, "shot.bmp", 0},  // the default extension
      {{Type("shot.png"), Ok()}, pf::IDYES, true, "shot.png", 0},
      {{Type("a"), Ok()}, pf::IDYES, true, "a.bmp", 1},  // exists: replaced when agreed
      {{Type("a.bmp"), Ok()}, pf::IDNO, false, "", 1},   // not agreed: the dialog stays, then Cancel
      {{Type("sub"), Ok(), Type("d"), Ok()}, pf::IDYES, true, "sub/d.bmp", 0},  // a folder is gone into
      {{Type(too_long), Ok()}, pf::IDYES, false, "", 1},                        // a path too long for the engine
      {{Type("missing/x"), Ok()}, pf::IDYES, false, "", 1},                     // no such folder
      {{Type("shot"), {SaveInputKind::kEscape, 0, {}, 0}}, pf::IDYES, false, "", 0},
      {{Type(""), Ok()}, pf::IDYES, false, "", 0},  // no name: nothing happens
  };
  for (const Case& c : cases) {
    const std::string label = c.inputs.front().text_utf8.substr(0, 20);
    request_.path_utf8 = dir_.path();
    boxes_.clear();
    box_answer_ = c.box_answer;
    EXPECT_EQ(Run(c.inputs), c.chosen) << label;
    EXPECT_EQ(request_.path_utf8, c.chosen ? dir_.Join(c.path) : dir_.path()) << label;
    // The count tells refusals apart: a path that cannot be used brings a box, while an empty name
    // or Escape brings none.
    EXPECT_EQ(boxes_.size(), c.boxes) << label;
  }
  EXPECT_EQ(caption_, "保存先");
}

TEST_F(UiSaveFileDialog, TheListShowsFoldersThenFilesOfTheChosenKind) {
  // The result is not looked at: the dialog is left open and so cancelled, which keeps the folder
  // for the next run.
  Run({{SaveInputKind::kSelect, pf::kSaveFileKindList, {}, 0}});
  // Folders are listed whatever the kind, with a slash at the end; sub/ itself does not match
  // *.bmp.
  EXPECT_EQ(listed_, (std::vector<std::string>{"sub/", "a.bmp"}));
  Run({{SaveInputKind::kSelect, pf::kSaveFileKindList, {}, 1}});
  EXPECT_EQ(listed_, (std::vector<std::string>{"sub/", "a.bmp", "b.TXT"}));
  // A double click goes into a folder; one on a file takes its name (and
  // asks, since it exists).
  boxes_.clear();
  box_answer_ = pf::IDYES;
  // Index 0 is sub/ the first time; by the second the list shows the inside of sub, where it is
  // c.bmp.
  EXPECT_TRUE(Run({{SaveInputKind::kDoubleClick, pf::kSaveFileList, {}, 0},
                   {SaveInputKind::kDoubleClick, pf::kSaveFileList, {}, 0}}));
  EXPECT_EQ(request_.path_utf8, dir_.Join("sub/c.bmp"));
  EXPECT_EQ(boxes_.size(), 1u);
  // Up goes back to the folder around it.
  request_.path_utf8 = dir_.Join("sub/new");
  EXPECT_TRUE(Run({{SaveInputKind::kClick, pf::kSaveFileUpButton, {}, 0}, Ok()}));
  EXPECT_EQ(request_.path_utf8, dir_.Join("new.bmp"));
}

TEST_F(UiSaveFileDialog, TheCurrentFolderIsKept) {
  char before[4096];
  ASSERT_NE(getcwd(before, sizeof(before)), nullptr);
  // Entering sub must change only the dialog's own folder: the working directory belongs to the
  // whole process, and relative paths elsewhere depend on it.
  EXPECT_TRUE(Run({Type("sub"), Ok(), Type("e"), Ok()}));
  char after[4096];
  ASSERT_NE(getcwd(after, sizeof(after)), nullptr);
  EXPECT_STREQ(before, after);
}

TEST(UiSaveFilePatterns, PatternsMatchWithoutRegardToCase) {
  struct Case {
    const char* name;
    const char* patterns;
    bool match;
  };
  // A pattern has to cover the whole name, so a.bmpx fails *.bmp. Patterns are split at semicolons
  // and empty ones match nothing, while *.* also takes a name without a dot.
  const Case cases[] = {
      {"a.bmp", "*.bmp", true},       {"A.BMP", "*.bmp", true},   {"a.bmpx", "*.bmp", false},
      {"a.txt", "*.bmp;*.txt", true}, {"noext", "*.*", true},     {"noext", "*", true},
      {"a.txt", "", false},           {"a.txt", ";;*.txt", true}, {"info.txt", "info.*", true},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(pf::MatchesFilePatterns(c.name, c.patterns), c.match) << c.name << " " << c.patterns;
  }
}

}  // namespace
