// The input task's name entry with the real dialog 203 of the built-in
// resources, answered as a player would through the dialog's controls.
#include "task/name_entry_dialog.h"

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "platform/os/text_codec.h"
#include "platform/ui/dialog.h"
#include "platform/ui/fake_window_server.h"
#include "task/input_task.h"
#include "task/task_message.h"

namespace {

class NameEntryDialogTest : public ::testing::Test {
 protected:
  NameEntryDialogTest() { qn::SetNameEntryDialog(qn::AskNameEntry); }
  ~NameEntryDialogTest() override {
    pf::SetDialogAnswerer(nullptr);
    qn::SetNameEntryDialog(nullptr);
  }

  intptr_t State() {
    intptr_t state = -1;
    input->HandleMessage(0, kInputMsgNameEntryState, 0, 0, 0, &state);
    return state;
  }
  // Polls the state as a script does, until the dialog has ended.
  intptr_t WaitForAnswer() {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (State() == 0 && std::chrono::steady_clock::now() < deadline)
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    return State();
  }
  std::string Text() {
    char buffer[qnTaskInput::kNameSize] = "untouched";
    intptr_t out = 0;
    input->HandleMessage(0, kInputMsgNameEntryText, 0, TaskParam(buffer), 0, &out);
    return buffer;
  }

  std::unique_ptr<qnTaskInput> input =
      std::make_unique<qnTaskInput>(60, 1, "INPUT TASK", nullptr, nullptr, nullptr, nullptr);
};

TEST_F(NameEntryDialogTest, WhatThePlayerTypesReachesTheTask) {
  struct Case {
    const char* name;
    std::string initial_utf8;
    std::vector<pf::DialogInput> inputs;
    intptr_t state;
    std::string text_utf8;  // what message 124 copies out once the state left 0
  };
  using Kind = pf::DialogInput::Kind;
  const Case cases[] = {
      {"typed then OK", "", {{Kind::kType, 1140, "ひかり", 0}, {Kind::kClick, 1, {}, 0}}, 1, "ひかり"},
      {"Enter is OK", "", {{Kind::kType, 1140, "Mio", 0}, {Kind::kEnter, 0, {}, 0}}, 1, "Mio"},
      {"the initial text kept", "名無し", {{Kind::kClick, 1, {}, 0}}, 1, "名無し"},
      // Sixteen bytes of CP932: eight double-byte characters.
      {"cut to the field's limit",
       "",
       {{Kind::kType, 1140, "あいうえおかきくけこ", 0}, {Kind::kClick, 1, {}, 0}},
       1,
       "あいうえおかきく"},
      {"Cancel", "名無し", {{Kind::kType, 1140, "x", 0}, {Kind::kClick, 2, {}, 0}}, 2, "名無し"},
      {"Escape", "", {{Kind::kEscape, 0, {}, 0}}, 2, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::string shown = "none";
    pf::SetDialogAnswerer([&](pf::HWND dialog, int32_t template_id) {
      if (template_id != kNameEntryDialog) return;
      shown = pf::SjisToUtf8Lossy(pf::GetDlgItemText(dialog, kNameEntryEdit));
      for (const pf::DialogInput& in : c.inputs) pf::ApplyDialogInput(dialog, in);
    });
    const std::string initial = pf::Utf8ToSjisLossy(c.initial_utf8);
    input->HandleMessage(0, kInputMsgNameEntryStart, 0, TaskParam(initial.c_str()), 0, nullptr);
    EXPECT_EQ(WaitForAnswer(), c.state);
    EXPECT_EQ(shown, c.initial_utf8);  // the field starts with the script's text
    EXPECT_EQ(pf::SjisToUtf8Lossy(Text()), c.text_utf8);
  }
}

// A dialog nobody answers stays open until the task goes; then it is
// cancelled and its thread joined, without waiting for a player.
TEST_F(NameEntryDialogTest, AnOpenDialogEndsWithItsTask) {
  pf::FakeWindowServer server;
  // The dialog's window, once it shows (0 before).
  auto dialog_window = [&]() -> pf::HWND {
    for (const pf::FakeWindowServer::Command& c : server.Commands()) {
      if (c.state.dialog && c.state.visible && c.state.title_utf8 == "名前を入力してください") return c.hwnd;
    }
    return 0;
  };
  input->HandleMessage(0, kInputMsgNameEntryStart, 0, TaskParam("name"), 0, nullptr);
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (dialog_window() == 0 && std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  const pf::HWND dialog = dialog_window();
  ASSERT_NE(dialog, 0u);
  EXPECT_EQ(State(), 0);
  input.reset();  // joins the dialog's thread, which must not wait for a player
  EXPECT_FALSE(server.HasWindow(dialog));
}

}  // namespace
