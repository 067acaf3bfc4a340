// The engine's whole program, run in this process on the headless desktop: a
// game in full screen is minimised by the desktop, leaves full screen, and
// the display change reaches the task tree as task message 17. A script task
// hears of it through a task of its own below it (a listening task put in
// the place of the plain task), which hands the message on as an event; the
// script quits on that event only.
#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "authoring/archive_writer.h"
#include "core/application.h"
#include "platform/os/clock.h"
#include "platform/ui/desktop_events_for_testing.h"
#include "platform/ui/message.h"
#include "platform/ui/run_window_server.h"
#include "platform/ui/window.h"
#include "script/script_start_hooks.h"
#include "script/script_task.h"
#include "task/engine_task_manager.h"
#include "task/task_base.h"
#include "task/task_factory.h"
#include "task/task_numbers.h"
#include "tests/app/headless_game.h"
#include "tests/support/qns_assemble_checked.h"
#include "tests/support/scoped_env.h"
#include "tests/support/settings_xml.h"
#include "tests/support/temp_dir.h"
#include "tests/support/wire_message.h"

namespace {

std::atomic<int> g_listeners{0};
std::atomic<int> g_heard{0};

// Passes every display change on to its parent as a script event (message
// 21) whose value is the message's number.
class DisplayListener : public qnTaskBase {
 public:
  explicit DisplayListener(const qnTaskCreateArgs& args) : qnTaskBase(args.frame_rate, args.id, args.name) {
    ++g_listeners;
  }
  static qnTaskBase* Make(const qnTaskCreateArgs& args) { return new DisplayListener(args); }
  intptr_t HandleMessage(int32_t sender, qnTaskMessageType type, intptr_t p1, intptr_t p2, intptr_t p3,
                         intptr_t* out) override {
    if (type != kTaskMsgDisplayChanged || !parent()) return qnTaskBase::HandleMessage(sender, type, p1, p2, p3, out);
    ++g_heard;
    intptr_t result = 0;
    Send(id(), parent()->id(), kTaskMsgScriptEvent, 0, qvrtest::Wire(kTaskMsgDisplayChanged), 0, &result);
    return 0;
  }
};

// Makes the listener below itself, then waits; only the listener's event
// with the number 17 reaches the quit (native 9 with 0: no question).
// Event record at G64: sender, code, p1, p2.
const std::string kStartScript = std::string(R"(
  .globals 128
  .string 32 "LISTENER"
  native 68 0   ; this task
  popto G8
  push 0        ; a plain task: the listener here
  push G8       ; below this one
  push 32
  native 66 12
  popto G4
wait:
  push 64
  native 71 4
  jz @wait
  eq G68.s s:-65516  ; a message-21 event
  jz @wait
  eq G64 G4          ; from the listener
  jz @wait
  eq G76 17          ; the display change
  jz @wait
)") + qvrtest::kQuitWithoutAsking;

TEST(DisplayChangeRun, MinimisedFullScreenGameTellsItsScriptOfTheDisplayChange) {
  qvrtest::TempDir dir;
  const std::string game = dir.Join("game");
  dir.WriteFile("game/startup.xml",
                qvrtest::SettingsXml({{"APP/title", "display change"},
                                      {"APP/mutex", "display_change_run_" + std::to_string(getpid())},
                                      {"SCREEN/width", "640"},
                                      {"SCREEN/height", "480"},
                                      {"SCREEN/v_width", "640"},
                                      {"SCREEN/v_height", "480"},
                                      {"INT/int00/int", "script.int"},
                                      {"INT/int00/ext", "qns"},
                                      {"INT/int00/name", "qns"},
                                      {"SCRIPT/start", "start"}}));
  qvrauthor::ArchiveWriter archive;
  const std::vector<uint8_t> script = qvrtest::AssembleQns(kStartScript);
  archive.Add("START.QNS", std::string(script.begin(), script.end()));
  archive.WriteTo(game + "/script.int");
  qvrtest::ScopedEnv env;
  qvrtest::StubXdgEnvironment(env, dir.path());
  env.Set("QVR_HEADLESS", "1");
  const std::filesystem::path before = std::filesystem::current_path();
  std::filesystem::current_path(game);

  // The program's layers, as main() registers them, with the listener.
  RegisterTaskSystemTypes(EngineTaskFactory());
  qn::RegisterScriptTaskTypes(EngineTaskFactory());
  qn::InstallEngineTaskManager();
  qn::RegisterStartScriptHooks();
  EngineTaskFactory().Register(kTaskTypeBase, &DisplayListener::Make);

  // The desktop's part: once the listener stands, minimise the main window.
  // A run that does not end is ended (and fails) after a generous while.
  std::atomic<bool> done{false};
  std::atomic<bool> forced{false};
  std::thread desktop([&] {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (g_listeners.load() == 0 && std::chrono::steady_clock::now() < deadline) pf::SleepMs(5);
    bool minimised = false;
    while (!done && std::chrono::steady_clock::now() < deadline) {
      const std::vector<pf::HWND> windows = pf::TopLevelWindows();
      if (!minimised && g_listeners.load() > 0 && !windows.empty()) {
        pf::InputEvent minimise;
        minimise.hwnd = windows.front();
        minimise.kind = pf::InputEvent::Kind::kMinimised;
        minimised = pf::PushDesktopEventForTesting(minimise);
      }
      pf::SleepMs(5);
    }
    if (!done) {
      forced = true;
      for (pf::HWND hwnd : pf::TopLevelWindows()) pf::PostMessage(hwnd, pf::WM_ENDSESSION, 1, 0);
    }
  });
  const int code = pf::RunWindowServer(WinMain);
  done = true;
  desktop.join();
  RegisterTaskSystemTypes(EngineTaskFactory());
  std::filesystem::current_path(before);

  EXPECT_EQ(code, 0);
  EXPECT_EQ(g_listeners.load(), 1);
  EXPECT_GE(g_heard.load(), 1);
  EXPECT_FALSE(forced) << "the script never quit";
}

}  // namespace
