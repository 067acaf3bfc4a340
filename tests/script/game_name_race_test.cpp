// Every way a game's name reaches a file, raced: a folder on the name's way
// (race/ in the game folder, or in the save folder) keeps being swapped for a
// link to a folder outside that holds files of the same names. Each way is
// taken until the swap has met it many times; nothing outside may be opened,
// listed, read, made or changed, ever (the outside folder is watched for
// every such touch, so two changes that cancel out show too), no date or
// attribute of it may come back, and each way must have done its work
// inside.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <ostream>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "authoring/archive_writer.h"
#include "core/application.h"
#include "core/archive.h"
#include "core/boot_checks.h"
#include "core/file_manager.h"
#include "core/file_stream.h"
#include "core/game_desktop_open.h"
#include "core/save_container.h"
#include "core/sys_info.h"
#include "core/system_config.h"
#include "core/text_field.h"
#include "platform/os/fs_whole_file.h"
#include "platform/ui/icon.h"
#include "platform/ui/message_box.h"
#include "platform/ui/shell_open.h"
#include "script/script_desktop_open.h"
#include "task/task_numbers.h"
#include "task/task_state_file.h"
#include "tests/support/bmp_psd_writer.h"
#include "tests/support/config_env.h"
#include "tests/support/folder_link_flipper.h"
#include "tests/support/folder_touches.h"
#include "tests/support/ico_writer.h"
#include "tests/support/opener_fixtures.h"
#include "tests/support/save_folder_base.h"
#include "tests/support/scene_task_fakes.h"
#include "tests/support/settings_xml.h"
#include "tests/support/sys_info_fakes.h"
#include "tests/support/temp_dir.h"
#include "tests/support/working_folder.h"
#include "tools/banner_picture.h"
#include "uiscript/fe_script_source.h"

namespace {

namespace fs = std::filesystem;
using qvrtest::RaceRead;

// Addresses in the script's memory.
constexpr uint32_t kRaceName = 100, kRaceMode = 600, kRaceText = 800, kRaceBuffer = 1200, kRacePath = 1600,
                   kRaceFolder = 1700;

// What a folder holds: each entry's kind, mode bits and bytes, so that any
// file made, changed, given other attributes or removed shows.
std::map<std::string, std::string> Snapshot(const std::string& folder) {
  std::map<std::string, std::string> seen;
  for (const auto& e : fs::recursive_directory_iterator(folder)) {
    struct stat st {};
    lstat(e.path().c_str(), &st);
    std::string what = std::to_string(st.st_mode);
    if (S_ISREG(st.st_mode)) what += ":" + qvrtest::TempDir::ReadFile(e.path().string());
    seen[e.path().string()] = what;
  }
  return seen;
}

class GameNameRace;
struct WayIn;
void PrintTo(const WayIn& way, std::ostream* out);

// One way in: where its folder is swapped (the game's race/ or the save
// folder's; `swapped` names another entry of the game folder, a file
// included), what it needs on disk, and one use of it, telling what it met.
struct WayIn {
  const char* name;
  bool in_save_folder;
  std::function<void(GameNameRace&)> prepare;
  std::function<RaceRead(GameNameRace&)> take;
  const char* swapped = "race";
};

void PrintTo(const WayIn& way, std::ostream* out) { *out << way.name; }

class GameNameRace : public ::testing::TestWithParam<WayIn> {
 protected:
  void SetUp() override {
    game = dir.Join("game");
    save = dir.Join("save");
    outside = dir.Join("outside");
    fs::create_directories(game + "/race");
    fs::create_directories(save + "/race");
    fs::create_directories(outside);
    working.Enter(game);
    // Script tasks made from now on keep this save folder.
    tree.SendFrom(0, 0, kTaskMsgSetSaveFolder, 0, TaskParam(save.c_str()));
    host = tree.NewHost();
    pf::SetMessageBoxAnswerer([](const pf::MessageBoxRequest&) { return pf::IDOK; });
    // The desktop's opener, as a real one would take the path: at once, by
    // the path. Where it stands then is noted (a look that leaves no trace);
    // that a swap can change it after qvr's last look is the hand-over's
    // known limit, counted apart (handed_outside) and not a fault of qvr's.
    pf::SetShellSpawnerForTesting([this](const std::vector<std::string>& argv) {
      ++opened;
      struct stat st {};
      if (argv.size() == 2 && stat(argv[1].c_str(), &st) == 0 && outside_entries.count({st.st_dev, st.st_ino}))
        ++handed_outside;
      return pf::kShellOpened;
    });
  }
  void TearDown() override {
    pf::SetShellSpawnerForTesting(nullptr);
    pf::SetMessageBoxAnswerer(nullptr);
    working.Leave();
  }

 public:
  // The same name inside (the race folder) and outside, with other bytes.
  void Both(const std::string& name, const std::string& inside, const std::string& outside_bytes,
            bool in_save = false) {
    dir.WriteFile((in_save ? "save/race/" : "game/race/") + name, inside);
    dir.WriteFile("outside/" + name, outside_bytes);
  }
  void Put(uint32_t address, const std::string& text) {
    std::memcpy(tree.Vm(host).data() + address, text.c_str(), text.size() + 1);
  }
  uint32_t Call(uint32_t native, std::vector<uint32_t> args) { return tree.Call(host, native, std::move(args)).result; }
  std::string Text(uint32_t address) { return reinterpret_cast<const char*>(tree.Vm(host).data() + address); }
  // Read beneath the game or save folder, so that the test itself never
  // reads through the link.
  std::string Inside(const std::string& name, bool in_save = false) {
    std::string bytes;
    pf::ReadWholeFileBeneath(in_save ? save : game, "race/" + name, 1 << 20, bytes);
    return bytes;
  }
  static RaceRead Read(const std::string& got) {
    if (got == "secret") return RaceRead::Outside;
    return got == "inside" ? RaceRead::Inside : RaceRead::Nothing;
  }

  qvrtest::TempDir dir;
  qvrtest::SaveFolderBaseFor save_base_{dir.Join("save")};
  std::string game, save, outside;
  qvrtest::WorkingFolder working;
  qvrtest::SceneTaskTree tree;
  int32_t host = -1;
  int opened = 0;
  int handed_outside = 0;
  // The device and inode of each entry outside, noted before the race.
  std::set<std::pair<dev_t, ino_t>> outside_entries;
};

// A script's file (29-32) read or written through the script machine.
RaceRead ScriptFileRead(GameNameRace& t, const std::string& name, const char* mode) {
  t.Put(kRaceName, name);
  t.Put(kRaceMode, mode);
  t.Put(kRaceBuffer, "------");
  const uint32_t id = t.Call(29, {kRaceName, kRaceMode});
  if (!id) return RaceRead::Nothing;
  t.Call(30, {kRaceBuffer, 1, 6, id});
  t.Call(32, {id});
  return GameNameRace::Read(t.Text(kRaceBuffer));
}

RaceRead XmlRead(GameNameRace& t, const std::string& name) {
  t.Put(kRaceName, name);
  t.Put(kRacePath, "a");
  const uint32_t id = t.Call(590, {kRaceName});
  if (!id) return RaceRead::Nothing;
  const uint32_t value = t.Call(592, {id, 0, kRacePath});
  t.Call(591, {id});
  return value == 2 ? RaceRead::Outside : value == 1 ? RaceRead::Inside : RaceRead::Nothing;
}

std::string ArchiveHolding(const std::string& entry) {
  qvrauthor::ArchiveWriter writer;
  writer.Add(entry, "bytes");
  return writer.Build();
}

RaceRead ArchiveRead(qnArchive& archive) {
  if (archive.HasEntry("OUT.TXT")) return RaceRead::Outside;
  return archive.HasEntry("IN.TXT") ? RaceRead::Inside : RaceRead::Nothing;
}

// A picture that is all one colour, for the ways that show one: inside red,
// outside blue.
RaceRead ColourRead(uint8_t blue, uint8_t red) {
  if (blue == 0xFF && red == 0) return RaceRead::Outside;
  return red == 0xFF && blue == 0 ? RaceRead::Inside : RaceRead::Nothing;
}
uint32_t RedIconPixel(int, int) { return 0xFFFF0000u; }  // B, G, R, A from the low byte
uint32_t BlueIconPixel(int, int) { return 0xFF0000FFu; }
std::string IcoOf(uint32_t (*pixel)(int, int)) {
  qvrtest::IcoImageLayout layout;
  layout.pixel = pixel;
  return qvrtest::IcoFile({layout});
}

std::string BmpOf(uint8_t blue, uint8_t red) {
  std::vector<uint8_t> bgra;
  for (int i = 0; i < 4; ++i) bgra.insert(bgra.end(), {blue, 0, red, 0xFF});
  const std::vector<uint8_t> bytes = qvrtest::WriteBmp(bgra, 2, 2, 32);
  return std::string(bytes.begin(), bytes.end());
}

// A save whose file has the given year as its date.
void SaveDated(const std::string& folder, const char* name, int year) {
  qnSaveContainer container(static_cast<uint32_t>(year));
  container.AppendChunk(1, "dated", 5);
  ASSERT_EQ(container.WriteFile(folder.c_str(), name), 1);
  std::string path = folder + "/" + name;
  for (char& c : path) {
    if (c == '\\') c = '/';
  }
  struct tm when {};
  when.tm_year = year - 1900;
  when.tm_mon = 5;
  when.tm_mday = 15;
  when.tm_hour = 12;
  const time_t seconds = mktime(&when);
  const struct timespec times[2] = {{seconds, 0}, {seconds, 0}};
  ASSERT_EQ(utimensat(AT_FDCWD, path.c_str(), times, AT_SYMLINK_NOFOLLOW), 0);
}

// A file manager with a category whose folder is race/ (its archive beside).
struct RaceFolderManager {
  explicit RaceFolderManager(GameNameRace& t) {
    t.dir.WriteFile("game/data.int", ArchiveHolding("OTHER.TXT"));
    slot = manager.Mount("data.int", "txt", "race", nullptr);
  }
  qnFileManager manager;
  int32_t slot = -1;
};

const WayIn kWaysIn[] = {
    {"AppendLine567", false, [](GameNameRace& t) { t.dir.WriteFile("outside/log.txt", "secret"); },
     [](GameNameRace& t) {
       t.Put(kRaceName, "race\\log.txt");
       t.Put(kRaceText, "line");
       t.Call(567, {kRaceName, kRaceText});
       return t.Inside("log.txt").find("line\r\n") == 0 ? RaceRead::Inside : RaceRead::Nothing;
     }},
    {"AppendLine567InTheSaveFolder", true, [](GameNameRace& t) { t.dir.WriteFile("outside/log.txt", "secret"); },
     [](GameNameRace& t) {
       t.Put(kRaceName, t.save + "\\race\\log.txt");
       t.Put(kRaceText, "line");
       t.Call(567, {kRaceName, kRaceText});
       return t.Inside("log.txt", true).find("line\r\n") == 0 ? RaceRead::Inside : RaceRead::Nothing;
     }},
    {"ScriptFileRead29", false, [](GameNameRace& t) { t.Both("r.txt", "inside", "secret"); },
     [](GameNameRace& t) { return ScriptFileRead(t, "race\\r.txt", "r"); }},
    {"ScriptFileReadInTheSaveFolder29", true, [](GameNameRace& t) { t.Both("r.txt", "inside", "secret", true); },
     [](GameNameRace& t) { return ScriptFileRead(t, t.save + "\\race\\r.txt", "r"); }},
    {"ScriptFileWrite29", false, [](GameNameRace& t) { t.dir.WriteFile("outside/w.txt", "secret"); },
     [](GameNameRace& t) {
       t.Put(kRaceName, "race\\w.txt");
       t.Put(kRaceMode, "w");
       t.Put(kRaceText, "inside");
       const uint32_t id = t.Call(29, {kRaceName, kRaceMode});
       if (!id) return RaceRead::Nothing;
       const uint32_t written = t.Call(31, {kRaceText, 1, 6, id});
       t.Call(32, {id});
       return written == 6 ? RaceRead::Inside : RaceRead::Nothing;
     }},
    {"XmlDocument590", false, [](GameNameRace& t) { t.Both("t.xml", "<a>1</a>", "<a>2</a>"); },
     [](GameNameRace& t) {
       // A name of the game folder is read through the file manager.
       qnFileManager manager;
       return XmlRead(t, "race\\t.xml");
     }},
    {"XmlDocumentInTheSaveFolder590", true, [](GameNameRace& t) { t.Both("t.xml", "<a>1</a>", "<a>2</a>", true); },
     [](GameNameRace& t) { return XmlRead(t, t.save + "\\race\\t.xml"); }},
    {"DesktopOpen629", false, [](GameNameRace& t) { t.Both("doc.txt", "inside", "#!/bin/sh\n"); },
     [](GameNameRace& t) {
       t.Put(kRaceName, "race\\doc.txt");
       t.Put(kRaceText, "");
       t.Put(kRaceFolder, "");
       const int before = t.opened;
       t.Call(629, {kRaceName, kRaceText, kRaceFolder});
       return t.opened > before ? RaceRead::Inside : RaceRead::Nothing;
     }},
    {"SaveFileWrite", true, [](GameNameRace& t) { t.dir.WriteFile("outside/s.dat", "secret"); },
     [](GameNameRace& t) {
       qnSaveContainer container(7);
       container.AppendChunk(1, "inside", 6);
       return container.WriteFile(t.save.c_str(), "race\\s.dat") ? RaceRead::Inside : RaceRead::Nothing;
     }},
    {"SaveFileRead", true,
     [](GameNameRace& t) {
       qnSaveContainer inside(1), out(2);
       ASSERT_EQ(inside.WriteFile(t.save.c_str(), "race\\s.dat"), 1);
       const qvrtest::SaveFolderBaseFor outside_base(t.outside);  // the save outside, written as a save
       ASSERT_EQ(out.WriteFile(t.outside.c_str(), "s.dat"), 1);
     },
     [](GameNameRace& t) {
       qnSaveContainer container;
       if (!container.ReadFile(t.save.c_str(), "race\\s.dat")) return RaceRead::Nothing;
       return container.GetUserValue() == 2 ? RaceRead::Outside : RaceRead::Inside;
     }},
    {"TaskStateFile", true, [](GameNameRace& t) { t.dir.WriteFile("outside/state.dat", "secret"); },
     [](GameNameRace& t) {
       return WriteTaskStateFile(t.tree.root(), t.save.c_str(), "race\\state.dat", 0) ? RaceRead::Inside
                                                                                      : RaceRead::Nothing;
     }},
    {"EngineFileCreate", false, [](GameNameRace& t) { t.dir.WriteFile("outside/cap.bmp", "secret"); },
     [](GameNameRace&) {
       qnFile file;
       if (!file.Open("race\\cap.bmp", kFileCreateOrReplace) || file.Write("inside", 6) != 6) return RaceRead::Nothing;
       return file.Close() == 1 ? RaceRead::Inside : RaceRead::Nothing;
     }},
    {"EngineFileDelete", false, [](GameNameRace& t) { t.dir.WriteFile("outside/d.txt", "secret"); },
     [](GameNameRace&) {
       // Made again by the engine's own create, which the race holds inside
       // as well (EngineFileCreate).
       qnFile file;
       if (file.Open("race\\d.txt", kFileCreateOrReplace)) file.Close();
       return file.Delete("race\\d.txt", 1) ? RaceRead::Inside : RaceRead::Nothing;
     }},
    {"EngineFileAttributes", false, [](GameNameRace& t) { t.Both("m.txt", "inside", "secret"); },
     [](GameNameRace&) {
       qnFile file;
       const bool read_only = file.SetAttributes("race\\m.txt", 0x01) == 1;
       file.SetAttributes("race\\m.txt", 0x80);
       return read_only ? RaceRead::Inside : RaceRead::Nothing;
     }},
    {"LooseFileDiskOnly", false, [](GameNameRace& t) { t.Both("r.txt", "inside", "secret"); },
     [](GameNameRace&) {
       qnFileManager manager;
       char bytes[7] = {};
       ReadWholeFile(kOpenModeDiskOnly, "race\\r.txt", bytes, 6);
       return GameNameRace::Read(bytes);
     }},
    {"LooseFileOfACategoryFolder", false, [](GameNameRace& t) { t.Both("r.txt", "inside", "secret"); },
     [](GameNameRace& t) {
       RaceFolderManager files(t);
       char bytes[7] = {};
       ReadWholeFile(kOpenModeFolderFirst, "data.int/r.txt", bytes, 6);
       return GameNameRace::Read(bytes);
     }},
    {"CategoryFolderListing", false,
     [](GameNameRace& t) {
       t.dir.WriteFile("game/race/IN.TXT", "inside");
       t.dir.WriteFile("outside/OUT.TXT", "secret");
     },
     [](GameNameRace& t) {
       RaceFolderManager files(t);
       std::unique_ptr<qnNameSet> names(files.manager.ListFiles("data.int", "txt"));
       if (names->count("OUT.TXT")) return RaceRead::Outside;
       return names->count("IN.TXT") ? RaceRead::Inside : RaceRead::Nothing;
     }},
    {"Archive", false,
     [](GameNameRace& t) {
       t.dir.WriteFile("game/race/data.int", ArchiveHolding("IN.TXT"));
       t.dir.WriteFile("outside/data.int", ArchiveHolding("OUT.TXT"));
     },
     [](GameNameRace&) {
       qnArchive archive;
       archive.Open("race\\data.int");
       return ArchiveRead(archive);
     }},
    {"PatchArchiveListing", false,
     [](GameNameRace& t) {
       t.dir.WriteFile("game/race/update01.INT", ArchiveHolding("IN.TXT"));
       t.dir.WriteFile("outside/update02.INT", ArchiveHolding("OUT.TXT"));
     },
     [](GameNameRace&) {
       qnFileManager manager;
       manager.MountPatchArchives("race");
       char bytes[8] = {};
       if (ReadWholeFile(kOpenModeFolderFirst, "OUT.TXT", bytes, 5) > 0) return RaceRead::Outside;
       return ReadWholeFile(kOpenModeFolderFirst, "IN.TXT", bytes, 5) > 0 ? RaceRead::Inside : RaceRead::Nothing;
     }},
    // A name in another letter case is matched by listing its folder: only
    // ever the folder inside.
    {"CaseFoldedLookUp", false, [](GameNameRace& t) { t.Both("Doc.txt", "inside", "secret"); },
     [](GameNameRace&) {
       qnFile file;
       return file.Exists("race\\DOC.TXT") == 1 ? RaceRead::Inside : RaceRead::Nothing;
     }},
    {"ArchiveInAnotherCase", false,
     [](GameNameRace& t) {
       t.dir.WriteFile("game/race/Data.Int", ArchiveHolding("IN.TXT"));
       t.dir.WriteFile("outside/data.int", ArchiveHolding("OUT.TXT"));
     },
     [](GameNameRace&) {
       qnArchive archive;
       archive.Open("race\\DATA.INT");
       return ArchiveRead(archive);
     }},
    {"FileAttributesLook", false,
     [](GameNameRace& t) {
       t.Both("m.txt", "inside", "secret");
       fs::permissions(t.outside + "/m.txt", fs::perms::owner_read | fs::perms::group_read);
     },
     [](GameNameRace&) {
       qnFile file;
       const uint32_t attributes = file.GetAttributes("race\\m.txt");
       if (attributes == pf::kInvalidFileAttributes) return RaceRead::Nothing;
       return (attributes & pf::kFileAttrReadOnly) ? RaceRead::Outside : RaceRead::Inside;
     }},
    {"SaveFileDate255", true,
     [](GameNameRace& t) {
       SaveDated(t.save, "race\\s.dat", 2001);
       // qvr writes saves only beneath its save folder: the outside one is
       // written there and moved out, keeping its date.
       SaveDated(t.save, "s.dat", 2002);
       fs::rename(t.save + "/s.dat", t.outside + "/s.dat");
     },
     [](GameNameRace& t) {
       t.Put(kRaceName, "race\\s.dat");
       std::memset(t.tree.Vm(t.host).data() + kRaceBuffer, 0, 20);
       if (!t.Call(255, {kRaceName, kRaceBuffer, kRaceBuffer + 4, kRaceBuffer + 8, kRaceBuffer + 12, kRaceBuffer + 16}))
         return RaceRead::Nothing;
       int32_t year = 0;
       std::memcpy(&year, t.tree.Vm(t.host).data() + kRaceBuffer, sizeof year);
       return year == 2002 ? RaceRead::Outside : year == 2001 ? RaceRead::Inside : RaceRead::Nothing;
     }},
    {"Manual", false, [](GameNameRace& t) { t.Both("manual.html", "inside", "#!/bin/sh\n"); },
     [](GameNameRace& t) {
       const int before = t.opened;
       const qn::DesktopOpenOutcome outcome = qn::OpenGameManual("race\\manual.html");
       // Refused as a program only where qvr's own look read the outside head.
       if (outcome.refusal == qn::OpenRefusal::kProgram) return RaceRead::Outside;
       return t.opened > before ? RaceRead::Inside : RaceRead::Nothing;
     }},
    {"GameIcon", false,
     [](GameNameRace& t) {
       t.dir.WriteFile("game/race/icon.ico", IcoOf(RedIconPixel));
       t.dir.WriteFile("outside/icon.ico", IcoOf(BlueIconPixel));
     },
     [](GameNameRace&) {
       qnSettings settings{};
       std::strcpy(settings.app_icon, "race\\icon.ico");
       qnSettings* const kept = g_settings;
       g_settings = &settings;
       const uintptr_t icon = qn::LoadGameIcon();
       g_settings = kept;
       const std::shared_ptr<const pf::IconImage> image = pf::FindIcon(icon);
       const RaceRead got =
           image && !image->bgra.empty() ? ColourRead(image->bgra[0], image->bgra[2]) : RaceRead::Nothing;
       pf::DestroyIcon(icon);
       return got;
     }},
    {"Banner", false,
     [](GameNameRace& t) {
       t.dir.WriteFile("game/race/banner.bmp", BmpOf(0, 0xFF));
       t.dir.WriteFile("outside/banner.bmp", BmpOf(0xFF, 0));
     },
     [](GameNameRace&) {
       qnBannerPicture picture;
       if (!qn::LoadBannerPicture("race\\banner.bmp", picture) || picture.bgra.size() < 4) return RaceRead::Nothing;
       return ColourRead(picture.bgra[0], picture.bgra[2]);
     }},
    {"UiScriptFromDisk", false, [](GameNameRace& t) { t.Both("menu.txt", "inside", "secret"); },
     [](GameNameRace&) {
       uint8_t bytes[7] = {};
       if (qn::ReadFEFileFromDisk(nullptr, "race\\menu.txt", bytes, 6) != 6) return RaceRead::Nothing;
       return GameNameRace::Read(reinterpret_cast<const char*>(bytes));
     }},
    // startup.xml itself keeps being swapped for a link to one outside.
    {"StartupXml", false,
     [](GameNameRace& t) {
       t.dir.WriteFile("game/startup.xml", qvrtest::SettingsXml({{"APP/title", "inside"}}));
       t.dir.WriteFile("outside/startup.xml", qvrtest::SettingsXml({{"APP/title", "secret"}}));
     },
     [](GameNameRace& t) {
       const qnSystemConfig config(qvrtest::ConfigEnvironmentIn(t.dir, t.game));
       return GameNameRace::Read(std::string(qn::FieldText(config.settings().app_title)));
     },
     "startup.xml"},
};

// The swap must meet each way this many times, links and folders put back
// alike, and a way of the game folder must also have begun on the folder
// and met a link before it ended kLinksToLand times: some ways check the
// folder three or four times before they use it, and leave a link only a
// short gap to land in. The way's own steps are few, so a case ends as soon
// as both have.
constexpr int kOwnSteps = 20;

TEST_P(GameNameRace, NothingOutsideIsEverReadMadeOrChanged) {
  const WayIn& way = GetParam();
  way.prepare(*this);
  if (HasFatalFailure()) return;
  const auto before = Snapshot(outside);
  for (const auto& e : fs::directory_iterator(outside)) {
    struct stat st {};
    if (stat(e.path().c_str(), &st) == 0) outside_entries.insert({st.st_dev, st.st_ino});
  }
  // The outside folder and every folder in it.
  qvrtest::FolderTouches touches(outside);
  ASSERT_TRUE(touches.ok());
  const std::string folder = (way.in_save_folder ? save : game) + "/" + way.swapped;
  int inside = 0, leaked = 0;
  testing::internal::CaptureStderr();
  qvrtest::RaceResult race;
  {
    // A folder is swapped for the outside folder, a file for its namesake
    // there.
    const std::string target = std::string_view(way.swapped) == "race" ? outside : outside + "/" + way.swapped;
    qvrtest::FolderLinkFlipper flipper(folder, folder + "-parked", target);
    race = qvrtest::RaceUntil(flipper.GoalLanding(kOwnSteps, qvrtest::kFlipsToMeet, qvrtest::kLinksToLand), [&] {
      flipper.Look();
      const RaceRead got = way.take(*this);
      flipper.Landed();
      if (got == RaceRead::Inside) ++inside;
      if (got == RaceRead::Outside) ++leaked;
    });
    flipper.Stop();
    EXPECT_EQ(flipper.trouble(), "");
  }
  const std::string log = testing::internal::GetCapturedStderr();
  EXPECT_TRUE(race.reached) << race;
  EXPECT_EQ(leaked, 0);
  EXPECT_EQ(touches.Take(), std::vector<std::string>{});
  EXPECT_EQ(Snapshot(outside), before);
  // What the desktop's opener would have found, had it opened the path it
  // was handed at once: the one race the hand-over leaves (shell_open.h).
  if (handed_outside > 0)
    std::printf("%d of %d paths handed to the opener led outside by then\n", handed_outside, opened);
  // A program's head read from outside would have been refused as one.
  EXPECT_EQ(log.find("programs are not started"), std::string::npos);
  // With the folder back in place the way does its work inside. (Under the
  // race it may fail every time: a way that opens in two steps, such as a
  // listing and then the file, refuses a folder that changed in between,
  // and on two cores the swap can fall between the steps of each of the
  // few steps the race needs.)
  testing::internal::CaptureStderr();
  const RaceRead after = way.take(*this);
  testing::internal::GetCapturedStderr();
  EXPECT_EQ(after, RaceRead::Inside) << "the way does not do its work; " << inside << " of " << race.own_steps
                                     << " did under the race";
}

INSTANTIATE_TEST_SUITE_P(EveryWayIn, GameNameRace, ::testing::ValuesIn(kWaysIn),
                         [](const testing::TestParamInfo<WayIn>& info) { return std::string(info.param.name); });

// The desktop opener's checks of the name it hands over: the name is
// resolved beneath its folder (here written in another letter case, with a
// separator at its end), and what stands there under the name found on disk
// is judged (its kind, its first bytes) through what was opened beneath the
// folder. Outside stand namesakes that the judge refuses as no document, so a
// refusal of that kind means the judge read outside.
RaceRead OpenerRead(GameNameRace& t, const qn::DesktopOpenOutcome& outcome, int opened_before) {
  if (outcome.refusal == qn::OpenRefusal::kNoDocument) return RaceRead::Outside;
  return t.opened > opened_before ? RaceRead::Inside : RaceRead::Nothing;
}

const WayIn kOpenerWaysIn[] = {
    {"ManualByItsNameOnDisk", false,
     [](GameNameRace& t) {
       t.Both("Manual.html", std::string(qvrtest::kHtmlPage), std::string(qvrtest::kDesktopEntry));
     },
     [](GameNameRace& t) {
       const int before = t.opened;
       return OpenerRead(t, qn::OpenGameManual("RACE\\MANUAL.HTML\\"), before);
     }},
    {"ScriptRequestByItsNameOnDisk", false,
     [](GameNameRace& t) {
       t.Both("Manual.html", std::string(qvrtest::kHtmlPage), std::string(qvrtest::kDesktopEntry));
     },
     [](GameNameRace& t) {
       const int before = t.opened;
       return OpenerRead(t, qn::OpenForScript("race\\MANUAL.HTML/", "", t.save.c_str()), before);
     }},
    {"ScriptRequestInTheSaveFolderByItsNameOnDisk", true,
     [](GameNameRace& t) {
       t.Both("Manual.html", std::string(qvrtest::kHtmlPage), std::string(qvrtest::kDesktopEntry), true);
     },
     [](GameNameRace& t) {
       const int before = t.opened;
       return OpenerRead(t, qn::OpenForScript("MANUAL.HTML\\", t.save + "\\RACE", t.save.c_str()), before);
     }},
    // The manual itself keeps being swapped for a link to its namesake
    // outside.
    {"ManualSwappedItself", false,
     [](GameNameRace& t) {
       t.dir.WriteFile("game/manual.html", std::string(qvrtest::kHtmlPage));
       t.dir.WriteFile("outside/manual.html", std::string(qvrtest::kDesktopEntry));
     },
     [](GameNameRace& t) {
       const int before = t.opened;
       return OpenerRead(t, qn::OpenGameManual("Manual.Html\\."), before);
     },
     "manual.html"},
};

INSTANTIATE_TEST_SUITE_P(OpenerResolvedNames, GameNameRace, ::testing::ValuesIn(kOpenerWaysIn),
                         [](const testing::TestParamInfo<WayIn>& info) { return std::string(info.param.name); });

// The save folder's own ways: the folder is named below qvr's root of save
// folders (race/game there, as FOLDER/save spells it), and race/ is what
// keeps being swapped for a link to a folder outside that holds a folder of
// the same name with files of the same names. The engine makes the save
// folder, cleans it, reads and writes the player's settings, info.txt, saves,
// script files and state files in it, all beneath the root: nothing outside
// may be read, made or changed, and each way must have done its work inside.
class SaveFolderRace;
struct SaveFolderWay {
  const char* name;
  std::function<void(SaveFolderRace&)> prepare;
  std::function<RaceRead(SaveFolderRace&)> take;
};

void PrintTo(const SaveFolderWay& way, std::ostream* out) { *out << way.name; }

// A boot on a machine that passes every check, for info.txt.
class PassingBoot : public qnBootEnvironment {
 public:
  bool IsRunningFromCd() override { return false; }
  int DriveKind(int) override { return 0; }
  bool FileExists(const std::string&) override { return false; }
  void DesktopMode(int* width, int* height, int* bits_per_pixel) override {
    *width = 1920;
    *height = 1080;
    *bits_per_pixel = 32;
  }
  int ShowScreenModeDialog() override { return 0; }
};

class SaveFolderRace : public ::testing::TestWithParam<SaveFolderWay> {
 protected:
  void SetUp() override {
    game = dir.Join("game");
    root = dir.Join("data/qvr/saves");
    outside = dir.Join("outside");
    fs::create_directories(game);
    fs::create_directories(root + "/race/game");
    fs::create_directories(outside + "/game");
    working.Enter(game);
    Startup("%USERPROFILE%\\race\\game");
    tree.SendFrom(0, 0, kTaskMsgSetSaveFolder, 0, TaskParam(SaveFolder().c_str()));
    host = tree.NewHost();
    pf::SetMessageBoxAnswerer([](const pf::MessageBoxRequest&) { return pf::IDOK; });
  }
  void TearDown() override {
    pf::SetMessageBoxAnswerer(nullptr);
    working.Leave();
  }

 public:
  qnConfigEnvironment Environment() const {
    qnConfigEnvironment env;
    env.current_folder = game;
    env.app_data = dir.Join("data");
    env.pictures = dir.Join("pictures");
    return env;
  }
  // The game's startup.xml, naming its save folder.
  void Startup(const std::string& save_folder) {
    dir.WriteFile("game/startup.xml", qvrtest::SettingsXml({{"FOLDER/save", save_folder}}));
  }
  // The save folder as the engine names it, and a file in it inside.
  std::string SaveFolder() const { return root + "/race/game"; }
  // Read beneath the root, so that the test itself never reads through the
  // link (the outside folder's watch would see it).
  std::string Inside(const std::string& name) const {
    std::string bytes;
    pf::ReadWholeFileBeneath(root, "race/game/" + name, 1 << 20, bytes);
    return bytes;
  }
  // The same name inside (the save folder) and outside, with other bytes.
  void Both(const std::string& name, const std::string& inside, const std::string& outside_bytes) {
    dir.WriteFile("data/qvr/saves/race/game/" + name, inside);
    dir.WriteFile("outside/game/" + name, outside_bytes);
  }
  void Put(uint32_t address, const std::string& text) {
    std::memcpy(tree.Vm(host).data() + address, text.c_str(), text.size() + 1);
  }
  uint32_t Call(uint32_t native, std::vector<uint32_t> args) { return tree.Call(host, native, std::move(args)).result; }
  std::string Text(uint32_t address) { return reinterpret_cast<const char*>(tree.Vm(host).data() + address); }

  qvrtest::TempDir dir;
  qvrtest::SaveFolderBaseFor save_base_{dir.Join("data/qvr/saves")};
  std::string game, root, outside;
  qvrtest::WorkingFolder working;
  qvrtest::SceneTaskTree tree;
  int32_t host = -1;
  int takes = 0;  // a number of each take's own, for what it writes
  std::unique_ptr<qnSystemConfig> config;
  std::unique_ptr<qnSysInfo> info;
  std::unique_ptr<qnDXCaps> caps;
};

// A leftover of an interrupted write, an hour old.
void StaleLeftover(const std::string& path) {
  std::ofstream(path, std::ios::binary) << "left behind";
  const auto an_hour_ago = fs::file_time_type::clock::now() - std::chrono::hours(1);
  fs::last_write_time(path, an_hour_ago);
}

constexpr const char* kLeftover = ".setup.xml.qvr-tmp-AbCdEf";

const SaveFolderWay kSaveFolderWays[] = {
    {"SaveFolderMadeAtStart", [](SaveFolderRace&) {},
     [](SaveFolderRace& t) {
       // A folder of its own each take, so each take makes one.
       const std::string below = "made" + std::to_string(++t.takes);
       t.Startup("%USERPROFILE%\\race\\" + below);
       const qnSystemConfig config(t.Environment());
       return fs::is_directory(t.root + "/race/" + below) ? RaceRead::Inside : RaceRead::Nothing;
     }},
    {"SetupXmlReadAtStart",
     [](SaveFolderRace& t) {
       t.Both("setup.xml", qvrtest::SettingsXml({{"VOICE/vol_bgm", "11"}}),
              qvrtest::SettingsXml({{"VOICE/vol_bgm", "99"}}));
     },
     [](SaveFolderRace& t) {
       const qnSystemConfig config(t.Environment());
       const int32_t bgm = config.settings().sound.vol_bgm;
       return bgm == 99 ? RaceRead::Outside : bgm == 11 ? RaceRead::Inside : RaceRead::Nothing;
     }},
    {"SetupXmlWrite",
     [](SaveFolderRace& t) {
       t.Both("setup.xml", qvrtest::SettingsXml({{"VOICE/vol_bgm", "11"}}), "secret");
       t.config = std::make_unique<qnSystemConfig>(t.Environment());
     },
     [](SaveFolderRace& t) {
       const std::string bgm = std::to_string(1 + ++t.takes % 90);
       t.config->settings().sound.vol_bgm = std::stoi(bgm);
       if (t.config->SaveSetupXml() != 1) return RaceRead::Nothing;
       return t.Inside("setup.xml").find("<vol_bgm>" + bgm + "</vol_bgm>") != std::string::npos ? RaceRead::Inside
                                                                                                : RaceRead::Nothing;
     }},
    {"InterruptedWritesCleanedUpAtStart",
     [](SaveFolderRace& t) {
       StaleLeftover(t.SaveFolder() + "/" + kLeftover);
       StaleLeftover(t.outside + "/game/" + kLeftover);
     },
     [](SaveFolderRace& t) {
       const qnSystemConfig config(t.Environment());
       // Gone inside once a start took it; the outside one stays whatever.
       return fs::exists(t.SaveFolder() + "/" + kLeftover) ? RaceRead::Nothing : RaceRead::Inside;
     }},
    {"InfoTxtAtBoot",
     [](SaveFolderRace& t) {
       t.Both("info.txt", "inside", "secret");
       t.config = std::make_unique<qnSystemConfig>(t.Environment());
       t.info = std::make_unique<qnSysInfo>(std::unique_ptr<qnSystemProbe>(qvrtest::FakeSystemProbe::Typical()));
       t.caps = std::make_unique<qnDXCaps>(std::unique_ptr<qnDeviceProbe>(qvrtest::FakeDeviceProbe::Typical()));
     },
     [](SaveFolderRace& t) {
       qnSettings settings = t.config->settings();
       settings.window_out_info = 1;
       const std::string token = "take " + std::to_string(++t.takes);
       qn::CopySjisBounded(settings.font_face, sizeof(settings.font_face), token);
       qnSettings* const before = g_settings;
       g_settings = &settings;
       qnApplication application;
       PassingBoot boot;
       const int passed = RunBootChecks(&application, boot);
       g_settings = before;
       if (passed != 1) return RaceRead::Nothing;
       return t.Inside("info.txt").find(token) != std::string::npos ? RaceRead::Inside : RaceRead::Nothing;
     }},
    {"SaveFileWriteBeneathTheRoot", [](SaveFolderRace& t) { t.Both("s.dat", "inside", "secret"); },
     [](SaveFolderRace& t) {
       qnSaveContainer container(7);
       container.AppendChunk(1, "inside", 6);
       return container.WriteFile(t.SaveFolder().c_str(), "s.dat") ? RaceRead::Inside : RaceRead::Nothing;
     }},
    {"SaveFileReadBeneathTheRoot",
     [](SaveFolderRace& t) {
       qnSaveContainer inside(1), out(2);
       ASSERT_EQ(inside.WriteFile(t.SaveFolder().c_str(), "s.dat"), 1);
       const qvrtest::SaveFolderBaseFor outside_base(t.outside);  // the save outside, written as a save
       ASSERT_EQ(out.WriteFile((t.outside + "/game").c_str(), "s.dat"), 1);
     },
     [](SaveFolderRace& t) {
       qnSaveContainer container;
       if (!container.ReadFile(t.SaveFolder().c_str(), "s.dat")) return RaceRead::Nothing;
       return container.GetUserValue() == 2 ? RaceRead::Outside : RaceRead::Inside;
     }},
    {"ScriptFileAppend567BeneathTheRoot", [](SaveFolderRace& t) { t.Both("log.txt", "", "secret"); },
     [](SaveFolderRace& t) {
       const std::string line = "take " + std::to_string(++t.takes);
       t.Put(kRaceName, t.SaveFolder() + "\\log.txt");
       t.Put(kRaceText, line);
       t.Call(567, {kRaceName, kRaceText});
       return t.Inside("log.txt").find(line + "\r\n") != std::string::npos ? RaceRead::Inside : RaceRead::Nothing;
     }},
    {"ScriptFileRead29BeneathTheRoot", [](SaveFolderRace& t) { t.Both("r.txt", "inside", "secret"); },
     [](SaveFolderRace& t) {
       t.Put(kRaceName, t.SaveFolder() + "\\r.txt");
       t.Put(kRaceMode, "r");
       t.Put(kRaceBuffer, "------");
       const uint32_t id = t.Call(29, {kRaceName, kRaceMode});
       if (!id) return RaceRead::Nothing;
       t.Call(30, {kRaceBuffer, 1, 6, id});
       t.Call(32, {id});
       return GameNameRace::Read(t.Text(kRaceBuffer));
     }},
    {"TaskStateFileBeneathTheRoot", [](SaveFolderRace& t) { t.Both("state.dat", "inside", "secret"); },
     [](SaveFolderRace& t) {
       return WriteTaskStateFile(t.tree.root(), t.SaveFolder().c_str(), "state.dat", 0) ? RaceRead::Inside
                                                                                        : RaceRead::Nothing;
     }},
};

TEST_P(SaveFolderRace, NothingOutsideIsEverReadMadeOrChanged) {
  const SaveFolderWay& way = GetParam();
  way.prepare(*this);
  if (HasFatalFailure()) return;
  const auto before = Snapshot(outside);
  // The outside folder and every folder in it: a way that opens, lists or
  // reads anything there shows, even where it leaks nothing back.
  qvrtest::FolderTouches touches(outside);
  ASSERT_TRUE(touches.ok());
  const std::string folder = root + "/race";
  int inside = 0, leaked = 0;
  testing::internal::CaptureStderr();
  qvrtest::RaceResult race;
  {
    // In one step: the engine makes a save folder it finds missing, so the
    // name must never stand empty.
    qvrtest::FolderLinkFlipper flipper(folder, folder + "-parked", outside, qvrtest::FlipWay::kInOneStep);
    race = qvrtest::RaceUntil(flipper.Goal(kOwnSteps, qvrtest::kFlipsToMeet), [&] {
      flipper.Look();
      const RaceRead got = way.take(*this);
      if (got == RaceRead::Inside) ++inside;
      if (got == RaceRead::Outside) ++leaked;
    });
    flipper.Stop();
    EXPECT_EQ(flipper.trouble(), "");
  }
  testing::internal::GetCapturedStderr();
  EXPECT_TRUE(race.reached) << race;
  EXPECT_EQ(leaked, 0);
  EXPECT_EQ(touches.Take(), std::vector<std::string>{});
  EXPECT_EQ(Snapshot(outside), before);
  // With the folder back in place the way does its work inside.
  testing::internal::CaptureStderr();
  const RaceRead after = way.take(*this);
  testing::internal::GetCapturedStderr();
  EXPECT_EQ(after, RaceRead::Inside) << "the way does not do its work; " << inside << " of " << race.own_steps
                                     << " did under the race";
}

INSTANTIATE_TEST_SUITE_P(EveryWayOfTheSaveFolder, SaveFolderRace, ::testing::ValuesIn(kSaveFolderWays),
                         [](const testing::TestParamInfo<SaveFolderWay>& info) {
                           return std::string(info.param.name);
                         });

}  // namespace
