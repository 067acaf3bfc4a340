// Builds the demo game folder: draws its pictures, makes its music and
// voices, assembles its start script, writes its story as scene data, takes
// its title menu's UI scripts and packs them into the game's archives next
// to its startup.xml.
//
//   qvr_make_demo <demo source folder> <game folder>
//
// The start script, the story and the UI scripts are text in UTF-8; their
// texts become Shift-JIS here, as the engine reads every script and scene
// text.
#include <algorithm>
#include <cctype>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "authoring/archive_writer.h"
#include "authoring/fes_writer.h"
#include "authoring/hg_picture_writer.h"
#include "authoring/ogg_vorbis_writer.h"
#include "authoring/qns_assembler.h"
#include "authoring/scene_file_writer.h"
#include "demo/demo_menu_pictures.h"
#include "demo/demo_pictures.h"
#include "demo/demo_sounds.h"
#include "platform/os/text_codec.h"

namespace {

constexpr uint32_t kScreenWidth = 640, kScreenHeight = 480;

bool ReadFile(const std::filesystem::path& path, std::string* out) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  std::ostringstream bytes;
  bytes << in.rdbuf();
  *out = bytes.str();
  return true;
}

// The pictures as frames of one file, frame i with the id given (by default i).
std::string Hg3File(const std::vector<demo::Picture>& pictures, const std::vector<uint32_t>& ids = {}) {
  std::vector<qvrauthor::Hg3Frame> frames;
  for (size_t i = 0; i < pictures.size(); ++i) {
    const demo::Picture& p = pictures[i];
    // The flag tells the engine to blend the picture rather than copy it.
    uint32_t translucent = 0;
    for (size_t a = 3; a < p.bgra.size() && !translucent; a += 4) translucent = p.bgra[a] != 255 ? 1 : 0;
    frames.push_back({i < ids.size() ? ids[i] : uint32_t(i),
                      {qvrauthor::Hg3StdInfo(p.width, p.height, 32, p.offset_x, p.offset_y, int32_t(p.canvas_width),
                                             int32_t(p.canvas_height), translucent),
                       qvrauthor::Hg3Stripe(0, 0, p.height, p.bgra, p.width, p.height, 4)}});
  }
  const std::vector<uint8_t> bytes = qvrauthor::WriteHg3(frames);
  return std::string(bytes.begin(), bytes.end());
}
std::string Hg3File(const demo::Picture& p) { return Hg3File(std::vector<demo::Picture>{p}); }

// A UI script from its UTF-8 source: its lines in Shift-JIS, joined by CR LF.
// False with a message when a line has no Shift-JIS form.
bool FesFile(const std::string& source, std::string* out, std::string* error) {
  std::istringstream lines(source);
  std::string line;
  std::vector<std::string> converted;
  while (std::getline(lines, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    std::string sjis;
    if (!pf::Utf8ToSjis(line, sjis)) {
      *error = "line " + std::to_string(converted.size() + 1) + ": text without a Shift-JIS form";
      return false;
    }
    converted.push_back(sjis);
  }
  *out = qvrauthor::FesText(converted);
  return true;
}

// Every ".string" text of the assembler source turned into Shift-JIS. Each
// byte of a converted character is written as a \xNN escape, so that no
// trail byte (which may be a backslash or a quote) is read as the
// assembler's own syntax; ASCII, escapes included, stays as it was written.
// False with a message when a text has no Shift-JIS form.
bool SjisStrings(const std::string& source, std::string* out, std::string* error) {
  std::istringstream lines(source);
  std::string line;
  int number = 0;
  while (std::getline(lines, line)) {
    ++number;
    const size_t directive = line.find_first_not_of(" \t");
    const size_t open = line.find('"');
    const size_t close = line.rfind('"');
    if (directive == std::string::npos || line.compare(directive, 7, ".string") != 0 || open == close) {
      *out += line + "\n";
      continue;
    }
    std::string sjis;
    if (!pf::Utf8ToSjis(line.substr(open + 1, close - open - 1), sjis)) {
      *error = "line " + std::to_string(number) + ": text without a Shift-JIS form";
      return false;
    }
    std::string escaped;
    for (size_t i = 0; i < sjis.size(); ++i) {
      const auto c = static_cast<unsigned char>(sjis[i]);
      if (c < 0x80) {
        escaped += char(c);
        continue;
      }
      // A lead byte takes its trail byte with it.
      const bool lead = (c >= 0x81 && c <= 0x9F) || (c >= 0xE0 && c <= 0xFC);
      for (size_t k = i; k <= (lead && i + 1 < sjis.size() ? i + 1 : i); ++k) {
        char hex[5];
        std::snprintf(hex, sizeof hex, "\\x%02X", static_cast<unsigned char>(sjis[k]));
        escaped += hex;
      }
      if (lead) ++i;
    }
    *out += line.substr(0, open + 1) + escaped + line.substr(close) + "\n";
  }
  return true;
}

// The story's scenes from its source: lines of a code, a tab and a text;
// an empty line ends a scene, ';' starts a comment line. False with a
// message for an unknown code or a text without a Shift-JIS form.
bool StoryScenes(const std::string& source, std::vector<qvrauthor::SceneLines>* scenes, std::string* error) {
  const struct {
    const char* name;
    uint8_t code;
  } kCodes[] = {{"name", 0xF0}, {"speaker", 0x21}, {"message", 0x20}};
  std::istringstream lines(source);
  std::string line;
  qvrauthor::SceneLines scene;
  int number = 0;
  while (std::getline(lines, line)) {
    ++number;
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (!line.empty() && line[0] == ';') continue;
    if (line.empty()) {
      if (!scene.empty()) scenes->push_back(std::move(scene));
      scene.clear();
      continue;
    }
    const size_t tab = line.find('\t');
    const std::string code = line.substr(0, tab);
    const auto* known =
        std::find_if(std::begin(kCodes), std::end(kCodes), [&](const auto& c) { return code == c.name; });
    std::string sjis;
    if (tab == std::string::npos || known == std::end(kCodes)) {
      *error = "line " + std::to_string(number) + ": a code (name, speaker or message), a tab and a text";
      return false;
    }
    if (!pf::Utf8ToSjis(line.substr(tab + 1), sjis)) {
      *error = "line " + std::to_string(number) + ": text without a Shift-JIS form";
      return false;
    }
    scene.push_back(qvrauthor::Line(known->code, sjis));
  }
  if (!scene.empty()) scenes->push_back(std::move(scene));
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: %s <demo source folder> <game folder>\n", argv[0]);
    return 2;
  }
  const std::filesystem::path source = argv[1], game = argv[2];
  std::string startup, assembler, story, converted, error;
  if (!ReadFile(source / "startup.xml", &startup) || !ReadFile(source / "start.qasm", &assembler) ||
      !ReadFile(source / "story.txt", &story)) {
    std::fprintf(stderr, "qvr_make_demo: cannot read startup.xml, start.qasm or story.txt in %s\n", argv[1]);
    return 1;
  }
  qvrauthor::QnsBuilder script;
  if (!SjisStrings(assembler, &converted, &error) || !script.Assemble(converted, &error)) {
    std::fprintf(stderr, "qvr_make_demo: start.qasm: %s\n", error.c_str());
    return 1;
  }
  const std::vector<uint8_t> compiled = script.File();
  std::vector<qvrauthor::SceneLines> scenes;
  if (!StoryScenes(story, &scenes, &error)) {
    std::fprintf(stderr, "qvr_make_demo: story.txt: %s\n", error.c_str());
    return 1;
  }
  const std::vector<uint8_t> story_file = qvrauthor::SceneFile(scenes);
  qvrauthor::ArchiveWriter ui_scripts;
  for (const char* name : {"title", "load"}) {
    std::string text, fes;
    const std::string file = std::string(name) + ".fes";
    if (!ReadFile(source / file, &text) || !FesFile(text, &fes, &error)) {
      std::fprintf(stderr, "qvr_make_demo: %s: %s\n", file.c_str(), error.empty() ? "cannot read it" : error.c_str());
      return 1;
    }
    std::string archived = file;
    std::transform(archived.begin(), archived.end(), archived.begin(),
                   [](unsigned char c) { return char(std::toupper(c)); });
    ui_scripts.Add(archived, fes);
  }

  qvrauthor::ArchiveWriter scripts, images, sounds, scene;
  scripts.Add("START.QNS", std::string(compiled.begin(), compiled.end()));
  scene.Add("STORY.VLS", std::string(story_file.begin(), story_file.end()));
  images.Add("BG.HG3", Hg3File(demo::DrawBackground(kScreenWidth, kScreenHeight)));
  images.Add("CHARA.HG3", Hg3File(demo::DrawCharacter(kScreenWidth, kScreenHeight)));
  images.Add("NIGHT.HG3", Hg3File(demo::DrawNight(kScreenWidth, kScreenHeight)));
  images.Add("RULE.HG3", Hg3File(demo::DrawDiagonalRule(kScreenWidth, kScreenHeight)));
  // The title menu and the load screen.
  namespace menu = demo::menu;
  images.Add("TITLE_BAND.HG3", Hg3File(menu::DrawTitlePanel(kScreenWidth, kScreenHeight)));
  images.Add("MENU_START.HG3", Hg3File(menu::DrawButton(menu::ButtonIcon::kStart, kScreenWidth, kScreenHeight)));
  images.Add("MENU_LOAD.HG3", Hg3File(menu::DrawButton(menu::ButtonIcon::kLoad, kScreenWidth, kScreenHeight)));
  images.Add("MENU_QUIT.HG3", Hg3File(menu::DrawButton(menu::ButtonIcon::kQuit, kScreenWidth, kScreenHeight)));
  images.Add("MENU_BACK.HG3", Hg3File(menu::DrawButton(menu::ButtonIcon::kBack, kScreenWidth, kScreenHeight)));
  images.Add("VOLUME_TRACK.HG3", Hg3File(menu::DrawVolumeTrack(kScreenWidth, kScreenHeight)));
  images.Add("VOLUME_KNOB.HG3", Hg3File(menu::DrawVolumeKnob(), {0, 2, 3}));
  images.Add("LOAD_SHADE.HG3", Hg3File(menu::DrawLoadShade(kScreenWidth, kScreenHeight)));
  images.Add("SAVE_SLOT.HG3", Hg3File(menu::DrawSlotLayout(kScreenWidth, kScreenHeight)));
  images.Add("DIGITS.HG3", Hg3File(menu::DrawDigits()));
  images.Add("LETTER_SHEET.HG3", Hg3File(menu::DrawLetterSheet()));
  const std::string music = qvrauthor::EncodeOggVorbis(demo::MakeMusic(), 1, demo::kSoundRate);
  if (music.empty()) {
    std::fprintf(stderr, "qvr_make_demo: the music could not be encoded\n");
    return 1;
  }
  sounds.Add("BGM01.OGG", music);
  for (int message = 0; message < 3; ++message) {
    char name[16];
    std::snprintf(name, sizeof name, "V_%03d.OGG", message + 1);
    const std::string voice = qvrauthor::EncodeOggVorbis(demo::MakeVoice(message), 1, demo::kSoundRate);
    if (voice.empty()) {
      std::fprintf(stderr, "qvr_make_demo: voice %d could not be encoded\n", message + 1);
      return 1;
    }
    sounds.Add(name, voice);
  }
  try {
    std::filesystem::create_directories(game);
    scripts.WriteTo((game / "script.int").string());
    images.WriteTo((game / "image.int").string());
    sounds.WriteTo((game / "sound.int").string());
    scene.WriteTo((game / "scene.int").string());
    ui_scripts.WriteTo((game / "fes.int").string());
    std::ofstream settings(game / "startup.xml", std::ios::binary | std::ios::trunc);
    settings << startup;
    if (!settings.flush()) throw std::runtime_error("cannot write startup.xml");
  } catch (const std::exception& e) {
    std::fprintf(stderr, "qvr_make_demo: %s: %s\n", argv[2], e.what());
    return 1;
  }
  return 0;
}
