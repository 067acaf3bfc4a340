// The demo game played by the real qvr, headless, with a click after every
// presented frame. Its title menu comes first, a UI script whose buttons the
// test clicks at their places: start, load (the load screen shows the save
// the story made), the music volume slider, quit. Started, the night gives
// way to the evening by a rule-image wipe,
// the evening shimmers under a raster wave, the character fades in over the
// background, the three messages of the story, read line by line from the
// game's scene data, appear in the message window one after the other, and
// the game ends by its own quit with 0. Meanwhile the music plays from the
// start, the heroine's voice speaks each message, and the music fades out
// into silence at the end: the run writes everything it mixed to a file,
// whose tones tell music and voices apart.
//
// Frames are compared by the mean colour of each cell of a 16 x 12 grid,
// with a tolerance that lets glyph edges vary a little but no glyph go
// missing; the message lines also through a much finer grid of their own,
// where a glyph exchanged for another shows. Which presented frame shows what
// depends on the machine's speed, so each golden picture must be met by some
// frame, in the game's order. The goldens were taken from frames of this
// engine; when a deliberate change alters the pictures, a failure prints the
// cells of the nearest frame.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <unistd.h>

#include "authoring/archive_writer.h"
#include "demo/demo_menu.h"
#include "demo/demo_sounds.h"
#include "tests/app/demo_play_text_goldens.h"
#include "tests/support/child_process.h"
#include "tests/support/screen_pictures.h"
#include "tests/support/temp_dir.h"

namespace {

constexpr int kColumns = 16, kRows = 12;
// The message window lies in the grid's last three rows.
constexpr int kWindowFirstRow = 9;

// Mean 0xRRGGBB of every cell, row by row.
using Cells = std::vector<uint32_t>;

// The background with the character in full, before the message window.
const Cells kCharacterShown = {
    0x1E255C, 0x1E255C, 0x1E255C, 0x1E255C, 0x1E255C, 0x1E255C, 0x1E255C, 0x1E255C, 0x1E255C, 0x1E255C, 0x1E255C,
    0x1E255C, 0x1E255C, 0x1E255C, 0x1E255C, 0x1E255C, 0x292A5C, 0x292A5C, 0x292A5C, 0x292B5C, 0x292B5C, 0x292B5C,
    0x292A5C, 0x292A5C, 0x292A5C, 0x282A5C, 0x282A5C, 0x282A5C, 0x282A5C, 0x282A5C, 0x282A5C, 0x282A5C, 0x39335C,
    0x39335D, 0x39335D, 0x3A345D, 0x3A345D, 0x3A345D, 0x39335D, 0x39335D, 0x39335C, 0x39325C, 0x38325C, 0x38325C,
    0x38325C, 0x38325C, 0x38325C, 0x38325C, 0x4D3D5D, 0x4E3E5D, 0x4F3F5E, 0x50405E, 0x51415E, 0x50405E, 0x4F3F5E,
    0x4C3A55, 0x463039, 0x463039, 0x4B3A54, 0x4D3D5D, 0x4D3D5D, 0x4D3D5D, 0x4D3D5D, 0x4D3D5D, 0x664A5E, 0x674B5E,
    0x6A4E60, 0x6D5262, 0x6F5463, 0x6D5262, 0x6A4E60, 0x64494D, 0x5E433D, 0x5E433D, 0x63484D, 0x65495D, 0x65495D,
    0x65495D, 0x65495D, 0x65495D, 0x82595E, 0x845B60, 0x896163, 0x926B69, 0x98726D, 0x916B69, 0x896163, 0x83625E,
    0xE1CAC0, 0xE1CAC0, 0x815F5D, 0x81575E, 0x81575E, 0x81575E, 0x81575E, 0x81575E, 0xA1695F, 0xA36C61, 0xA97567,
    0xC39A7F, 0xF2DBAA, 0xC1967D, 0xA97467, 0x825E58, 0xB9A49D, 0xB9A39D, 0x825C57, 0xA0675E, 0xA0675E, 0xA0675E,
    0xA0675E, 0xA0675E, 0xC27A60, 0xC47C62, 0xC88467, 0xD9A27D, 0xF4D7A4, 0xC2917A, 0xA26D69, 0x9F8C9A, 0x67678E,
    0x66678E, 0xA38C97, 0xAF6F61, 0xC0775F, 0xC2785F, 0xC2785F, 0xC2785F, 0xAC6E66, 0xB07166, 0xA96F69, 0x98676C,
    0x845A6C, 0x7F576B, 0x7C566A, 0xBFAFBA, 0xF4EEF3, 0xF4EEF3, 0xBDACB7, 0x7E576B, 0x845A6B, 0x976368, 0xA86C66,
    0xAF6F65, 0x5F4C5C, 0x574958, 0x4E4554, 0x444250, 0x3C3F4C, 0x343C49, 0x323B47, 0x7B8293, 0xCED1E0, 0xCED1E0,
    0x7A8091, 0x323B47, 0x363D4A, 0x3E404D, 0x474351, 0x504656, 0x2F3B45, 0x2F3B45, 0x2F3B45, 0x2F3B45, 0x2F3B45,
    0x2F3B45, 0x2F3B45, 0x2F3D6D, 0x303E78, 0x303E78, 0x2F3D6D, 0x2F3B45, 0x2F3B45, 0x2F3B45, 0x2F3B45, 0x2F3B45,
    0x2D3A43, 0x2D3A43, 0x2D3A43, 0x2D3A43, 0x2D3A43, 0x2D3A43, 0x2D3A4A, 0x2F3D77, 0x303E78, 0x303E78, 0x2F3D77,
    0x2D3A4A, 0x2D3A43, 0x2D3A43, 0x2D3A43, 0x2D3A43,
};
// The window's rows with each message shown whole.
const Cells kMessages[3] = {
    {
        0x382D36, 0x1B1B1B, 0x181818, 0x0C0C0C, 0x151515, 0x1B1B1B, 0x1B1B1B, 0x0A0A0A, 0x000000, 0x000000,
        0x000000, 0x000000, 0x000000, 0x000000, 0x000000, 0x29232B, 0x1C2227, 0x181818, 0x1B1B1B, 0x0D0D0D,
        0x151515, 0x0F0F0F, 0x121212, 0x181818, 0x000000, 0x000000, 0x000000, 0x000000, 0x000000, 0x000000,
        0x000000, 0x171D22, 0x1E272D, 0x101417, 0x101417, 0x101417, 0x101417, 0x101417, 0x10151C, 0x11162B,
        0x11162B, 0x11162B, 0x11162B, 0x10151C, 0x101417, 0x101417, 0x101417, 0x1E272D,
    },
    {
        0x3E343C, 0x262626, 0x1B1B1B, 0x181818, 0x121212, 0x131313, 0x131313, 0x141414, 0x1A1A1A, 0x282828,
        0x141414, 0x1D1D1D, 0x191919, 0x000000, 0x000000, 0x29232B, 0x1C2127, 0x101010, 0x1B1B1B, 0x141414,
        0x161616, 0x121212, 0x181818, 0x101010, 0x111111, 0x131313, 0x1A1A1A, 0x0D0D0D, 0x161616, 0x010101,
        0x000000, 0x171D22, 0x1E272D, 0x101417, 0x101417, 0x101417, 0x101417, 0x101417, 0x10151C, 0x11162B,
        0x11162B, 0x11162B, 0x11162B, 0x10151C, 0x101417, 0x101417, 0x101417, 0x1E272D,
    },
    {
        0x342A32, 0x191919, 0x141414, 0x202020, 0x232323, 0x202020, 0x191919, 0x151515, 0x1F1F1F, 0x0D0D0D,
        0x000000, 0x000000, 0x000000, 0x000000, 0x000000, 0x29232B, 0x1C2127, 0x111111, 0x0D0D0D, 0x0F0F0F,
        0x121212, 0x0A0A0A, 0x161616, 0x161616, 0x040404, 0x000000, 0x000000, 0x000000, 0x000000, 0x000000,
        0x000000, 0x171D22, 0x1E272D, 0x101417, 0x101417, 0x101417, 0x101417, 0x101417, 0x10151C, 0x11162B,
        0x11162B, 0x11162B, 0x11162B, 0x10151C, 0x101417, 0x101417, 0x101417, 0x1E272D,
    },
};

// A cell of the sky left of the sun: the night's colour there, and the
// evening's (kCharacterShown holds the evening).
constexpr size_t kSkyCell = 2 * kColumns + 2;
constexpr uint32_t kNightSky = 0x070919;

struct Frame {
  std::string name;
  Cells cells;
  // Mean grey of each cell of the message lines (demo_play_text_goldens.h).
  std::vector<int> text;
};

// Reads a whole file into `bytes`, reusing its storage. A play leaves
// hundreds of frame dumps: a fresh buffer (and a string stream's copies) for
// each costs the sanitizer build more than summing the dump's pixels.
bool ReadDumpInto(const std::string& path, std::vector<uint8_t>& bytes) {
  std::ifstream in(path, std::ios::binary | std::ios::ate);
  if (!in) return false;
  const std::streamoff size = in.tellg();
  if (size < 0) return false;
  bytes.resize(size_t(size));
  in.seekg(0);
  return bool(in.read(reinterpret_cast<char*>(bytes.data()), size));
}

// A 24-bit bottom-up frame dump: its cell means and the text cells; both
// empty when it is not one. `bytes` is scratch storage kept between calls.
Frame ReadFrame(const std::string& path, std::vector<uint8_t>& bytes) {
  Frame frame{std::filesystem::path(path).filename().string(), {}, {}};
  if (!ReadDumpInto(path, bytes)) return frame;
  auto u32 = [&](size_t at) {
    uint32_t v = 0;
    std::memcpy(&v, bytes.data() + at, 4);
    return v;
  };
  if (bytes.size() < 54 || bytes[0] != 'B' || bytes[1] != 'M' || (u32(28) & 0xFFFF) != 24) return frame;
  const uint32_t offset = u32(10), width = u32(18), height = u32(22);
  const uint64_t stride = (uint64_t(width) * 3 + 3) & ~uint64_t(3);
  if (width < demo_golden::kTextColumns || height < demo_golden::kTextRows || offset + stride * height > bytes.size())
    return frame;
  // Row y counted from the top; the dump stores the bottom row first.
  auto row = [&](uint32_t y) { return bytes.data() + offset + stride * (height - 1 - y); };
  const uint32_t cw = width / kColumns, ch = height / kRows;
  for (uint32_t r = 0; r < kRows; ++r) {
    for (uint32_t c = 0; c < kColumns; ++c) {
      uint64_t sum[3] = {};
      for (uint32_t y = r * ch; y < (r + 1) * ch; ++y) {
        const uint8_t* p = row(y) + uint64_t(c) * cw * 3;
        for (uint32_t x = 0; x < cw; ++x, p += 3) {
          sum[0] += p[0];
          sum[1] += p[1];
          sum[2] += p[2];
        }
      }
      const uint64_t n = uint64_t(cw) * ch;
      frame.cells.push_back(uint32_t(sum[2] / n) << 16 | uint32_t(sum[1] / n) << 8 | uint32_t(sum[0] / n));
    }
  }
  // The text is grey on black: the green channel stands for it.
  const uint32_t tw = width / demo_golden::kTextColumns, th = height / demo_golden::kTextRows;
  for (uint32_t r = demo_golden::kTextFirstRow; r < demo_golden::kTextFirstRow + demo_golden::kTextCellRows; ++r) {
    for (uint32_t c = demo_golden::kTextFirstColumn; c < demo_golden::kTextFirstColumn + demo_golden::kTextCellColumns;
         ++c) {
      uint32_t sum = 0;
      for (uint32_t y = r * th; y < (r + 1) * th; ++y) {
        const uint8_t* p = row(y) + uint64_t(c) * tw * 3 + 1;
        for (uint32_t x = 0; x < tw; ++x, p += 3) sum += *p;
      }
      frame.text.push_back(int(sum / (tw * th)));
    }
  }
  return frame;
}

using qvrtest::Channel;

// The largest channel difference over the cells from `first` on.
int Distance(const Cells& frame, const Cells& golden, size_t first = 0) {
  int worst = 0;
  for (size_t i = 0; i < golden.size(); ++i)
    for (int k = 0; k < 3; ++k) worst = std::max(worst, std::abs(Channel(frame[first + i], k) - Channel(golden[i], k)));
  return worst;
}

std::string Dump(const Cells& cells, size_t first, size_t count) {
  std::ostringstream out;
  for (size_t i = 0; i < count; ++i) {
    char text[16];
    std::snprintf(text, sizeof text, "0x%06X,", cells[first + i]);
    out << text << ((i + 1) % kColumns == 0 ? "\n" : " ");
  }
  return out.str();
}

// Index of the first frame from `from` on that meets the golden (the cells
// from `first`), or -1 with the nearest frame's cells in `nearest`.
int FindFrame(const std::vector<Frame>& frames, size_t from, const Cells& golden, size_t first, int tolerance,
              std::string* nearest) {
  int best = -1, best_distance = 1 << 30;
  for (size_t i = from; i < frames.size(); ++i) {
    const int d = Distance(frames[i].cells, golden, first);
    if (d <= tolerance) return int(i);
    if (d < best_distance) best_distance = d, best = int(i);
  }
  if (best >= 0)
    *nearest = frames[size_t(best)].name + " (off by " + std::to_string(best_distance) + "):\n" +
               Dump(frames[size_t(best)].cells, first, golden.size());
  return -1;
}

// A golden digit d stands for the grey means 16d to 16d + 15; a frame meets
// it while every cell lies within kTextTolerance of 16d + 8. The widest a
// glyph drawn as it was can stray is half a digit and a few levels; another
// glyph in the same place moves some cell by several digits.
constexpr int kTextTolerance = 12;

int TextDistance(const std::vector<int>& text, const char* golden) {
  int worst = 0;
  for (size_t i = 0; i < text.size(); ++i) {
    const char d = golden[i];
    const int value = d >= 'A' ? d - 'A' + 10 : d - '0';
    worst = std::max(worst, std::abs(text[i] - (16 * value + 8)));
  }
  return worst;
}

std::string DumpText(const std::vector<int>& text) {
  std::string out;
  for (size_t i = 0; i < text.size(); ++i) {
    if (i % 80 == 0) out += "    \"";
    out += "0123456789ABCDEF"[std::min(text[i], 255) >> 4];
    if (i % 80 == 79) out += "\"\n";
  }
  return out;
}

// The first frame from `from` on that shows the message whole: its window
// rows meet the coarse golden and its lines the text golden. -1 with the
// nearest frame by its lines in `nearest`.
int FindMessage(const std::vector<Frame>& frames, size_t from, int message, std::string* nearest) {
  const size_t window = size_t(kWindowFirstRow * kColumns);
  int best = -1, best_distance = 1 << 30;
  for (size_t i = from; i < frames.size(); ++i) {
    const int d = TextDistance(frames[i].text, demo_golden::kMessageText[message]);
    if (d <= kTextTolerance && Distance(frames[i].cells, kMessages[message], window) <= 6) return int(i);
    if (d < best_distance) best_distance = d, best = int(i);
  }
  if (best >= 0)
    *nearest = frames[size_t(best)].name + " (lines off by " + std::to_string(best_distance) + "):\n" +
               DumpText(frames[size_t(best)].text) + "window:\n" + Dump(frames[size_t(best)].cells, window, 48);
  return -1;
}

// The mixed output the run wrote (44.1 kHz 16-bit stereo), as the mean of
// both sides, in full scale; empty when it is not such a file.
std::vector<float> ReadCaptureMono(const std::string& path) {
  const std::string b = qvrtest::TempDir::ReadFile(path);
  constexpr size_t kHeader = 44;
  if (b.size() < kHeader || b.compare(0, 4, "RIFF") != 0 || b.compare(36, 4, "data") != 0) return {};
  std::vector<float> mono;
  for (size_t at = kHeader; at + 4 <= b.size(); at += 4) {
    int16_t left, right;
    std::memcpy(&left, b.data() + at, 2);
    std::memcpy(&right, b.data() + at + 2, 2);
    mono.push_back((float(left) + float(right)) / 65536.0f);
  }
  return mono;
}

// About 23 ms of output: fine enough to follow the voices' syllables.
constexpr size_t kSoundWindow = 1024;
constexpr double kOutputRate = 44100;

// The amplitude (full scale 1) of the tone at `hz` in the window that starts
// at `at`, by the Goertzel recurrence.
double ToneLevel(const std::vector<float>& mono, size_t at, double hz) {
  const double coefficient = 2 * std::cos(2 * 3.14159265358979 * hz / kOutputRate);
  double s1 = 0, s2 = 0;
  for (size_t i = at; i < at + kSoundWindow; ++i) {
    const double s0 = mono[i] + coefficient * s1 - s2;
    s2 = s1;
    s1 = s0;
  }
  return 2 * std::sqrt(std::max(0.0, s1 * s1 + s2 * s2 - coefficient * s1 * s2)) / kSoundWindow;
}

bool WindowSilent(const std::vector<float>& mono, size_t at) {
  for (size_t i = at; i < at + kSoundWindow; ++i) {
    if (mono[i] != 0) return false;
  }
  return true;
}

// The music (known by its drone) plays from the start of the game; each
// message's voice (known by its pitch) comes in order while the music
// plays; the music then fades out and the run ends in silence.
void ExpectMusicVoicesAndFade(const std::vector<float>& mono) {
  const size_t windows = mono.size() / kSoundWindow;
  ASSERT_GT(windows, 100u) << "the run mixed less than a few seconds";
  std::vector<double> drone(windows), voice[3];
  for (auto& v : voice) v.resize(windows);
  for (size_t w = 0; w < windows; ++w) {
    drone[w] = ToneLevel(mono, w * kSoundWindow, demo::kMusicDroneHz);
    for (int m = 0; m < 3; ++m) voice[m][w] = ToneLevel(mono, w * kSoundWindow, demo::kVoiceHz[m]);
  }
  constexpr double kHeard = 0.05;  // the drone is mixed at 0.14, a voice at 0.35
  size_t music = 0;
  while (music < windows && drone[music] < kHeard) ++music;
  ASSERT_LT(music, windows) << "no music was heard";
  EXPECT_LT(double(music * kSoundWindow) / kOutputRate, 10.0) << "the music started late";

  size_t from = music;
  size_t heard[3] = {};
  for (int m = 0; m < 3; ++m) {
    size_t w = 0;
    while (w < windows && voice[m][w] < 2 * kHeard) ++w;
    ASSERT_LT(w, windows) << "voice " << m + 1 << " was never heard";
    EXPECT_GE(w, from) << "voice " << m + 1 << " came before the music or the voice before it";
    EXPECT_GT(drone[w], kHeard) << "the music stopped under voice " << m + 1;
    heard[m] = w;
    from = w + 1;
  }
  // From its start to the last voice the music never drops out.
  size_t quiet = 0;
  for (size_t w = music; w <= heard[2]; ++w) quiet += drone[w] < kHeard ? 1 : 0;
  EXPECT_LE(quiet * 20, heard[2] - music + 1) << quiet << " windows without music";

  // The end: silence from some window after the last voice to the last one,
  // and before it a music that grows quieter.
  size_t silent_from = windows;
  while (silent_from > heard[2] + 1 && WindowSilent(mono, (silent_from - 1) * kSoundWindow)) --silent_from;
  ASSERT_LT(silent_from, windows) << "the run did not end in silence";
  constexpr size_t kFadeWindows = 60;  // at least the fade's length
  ASSERT_GT(silent_from, heard[2] + kFadeWindows);
  auto mean_drone = [&](size_t first, size_t count) {
    double sum = 0;
    for (size_t w = first; w < first + count; ++w) sum += drone[w];
    return sum / double(count);
  };
  const double early = mean_drone(silent_from - kFadeWindows, 10), late = mean_drone(silent_from - 10, 10);
  EXPECT_GT(early, 3 * late) << "the music stopped instead of fading: " << early << " then " << late;
  EXPECT_GT(*std::max_element(drone.begin() + long(heard[2]), drone.begin() + long(silent_from)), kHeard);
}

// The music's drone under the title (full volume) against the drone while
// the second message's voice speaks, after the player turned the music down
// to a quarter on the title: well under half.
void ExpectMusicTurnedDown(const std::vector<float>& mono) {
  const size_t windows = mono.size() / kSoundWindow;
  ASSERT_GT(windows, 100u) << "the run mixed less than a few seconds";
  constexpr double kHeard = 0.05;
  size_t music = 0;
  while (music < windows && ToneLevel(mono, music * kSoundWindow, demo::kMusicDroneHz) < kHeard) ++music;
  // The title: from a quarter second after the music starts (the drone
  // swells in), for a quarter second.
  ASSERT_LT(music + 20, windows) << "no music was heard";
  double title = 0;
  for (size_t w = music + 10; w < music + 20; ++w) title += ToneLevel(mono, w * kSoundWindow, demo::kMusicDroneHz) / 10;
  size_t voice = music;
  while (voice < windows && ToneLevel(mono, voice * kSoundWindow, demo::kVoiceHz[1]) < 2 * kHeard) ++voice;
  ASSERT_LT(voice + 10, windows) << "the second message's voice was never heard";
  double story = 0;
  for (size_t w = voice; w < voice + 10; ++w) story += ToneLevel(mono, w * kSoundWindow, demo::kMusicDroneHz) / 10;
  EXPECT_LT(story, 0.5 * title) << "the music under the story (" << story << ") is not quieter than under the title ("
                                << title << ")";
  EXPECT_GT(story, 0.02 * title) << "the music stopped instead of playing quieter";
}

// The window the game is played in: the game names no window size, so a
// first run opens the default 800 x 600 with the 640 x 480 screen scaled up
// to fill it.
constexpr int kWindowWidth = 800, kWindowHeight = 600;

// A copy of the game the build made in dir/game, under an instance name of
// its own (a demo being played meanwhile would otherwise hold the one
// instance), with a clock that moves one frame's time per frame however
// slowly the machine presents them: the wipe's pictures then do not depend
// on the load.
void CopyDemoGame(const qvrtest::TempDir& dir) {
  const std::string game = dir.Join("game");
  std::filesystem::copy(QVR_DEMO_GAME_DIR, game);
  std::string settings = qvrtest::TempDir::ReadFile(game + "/startup.xml");
  const std::string instance = "<mutex>qvr_demo</mutex>";
  const size_t at = settings.find(instance);
  ASSERT_NE(at, std::string::npos);
  settings.replace(at, instance.size(), "<mutex>qvr_demo_test_" + std::to_string(getpid()) + "</mutex>");
  const size_t screen = settings.find("<SCREEN>");
  ASSERT_NE(screen, std::string::npos);
  settings.insert(screen + 8, "<no_skip>1</no_skip>");
  dir.WriteFile("game/startup.xml", settings);
}

namespace menu = demo::menu;

// Clicks at the middle of the rectangle (or dx right of its left edge) after
// the game frames first, first + every, ... (count of them), for
// QVR_CLICK_AT. A control is clicked more than once so that a frame where it
// is not yet there costs nothing; once it has done its work the later clicks
// fall on a screen where nothing is there. The places are the window's, where
// the player sees the controls: the screen's scaled to the window.
std::string ClicksOn(const menu::Rect& r, int first, int count = 3, int every = 10, int dx = -1) {
  const int x = (dx < 0 ? r.CentreX() : r.x + dx) * kWindowWidth / 640, y = r.CentreY() * kWindowHeight / 480;
  std::string out;
  for (int i = 0; i < count; ++i)
    out += (out.empty() ? "" : ";") + std::to_string(first + i * every) + ":" + std::to_string(x) + "," +
           std::to_string(y);
  return out;
}

// A cell of the 16 x 12 grid that holds the point.
size_t CellAt(int32_t x, int32_t y) { return size_t(y / 40 * kColumns + x / 40); }
bool BrightCell(const Frame& frame, size_t cell) {
  return Channel(frame.cells[cell], 0) + Channel(frame.cells[cell], 1) + Channel(frame.cells[cell], 2) > 3 * 150;
}
// The title shows its load button, the load screen its back button; in the
// story neither place is bright.
bool ShowsTitle(const Frame& frame) {
  return BrightCell(frame, CellAt(menu::kLoadButton.CentreX() + 20, menu::kLoadButton.CentreY()));
}
bool ShowsLoadScreen(const Frame& frame) {
  return BrightCell(frame, CellAt(menu::kBackButton.CentreX(), menu::kBackButton.CentreY() - 8));
}

// Plays the copied game to its end, headless, with a click in the middle
// after every presented frame (which starts the story from the title) unless
// `click_every_frame` is false, and the clicks at places (QVR_CLICK_AT)
// given, its frames into frames_dir and its sound into `sound` when given;
// the log. A run that hangs is ended: a plain stop
// signal becomes a close request that a headless run may refuse, so the
// kill follows it.
std::string PlayToTheEnd(const qvrtest::TempDir& dir, const std::string& frames_dir, const std::string& sound,
                         const std::string& clicks = "", bool click_every_frame = true) {
  std::filesystem::create_directories(frames_dir);
  const std::string dump = (sound.empty() ? std::string() : "QVR_AUDIO_DUMP='" + sound + "' ") +
                           (clicks.empty() ? std::string() : "QVR_CLICK_AT='" + clicks + "' ");
  const std::string command = "cd '" + dir.Join("game") + "' && HOME='" + dir.Join("home") +
                              "' XDG_CONFIG_HOME= XDG_DATA_HOME= QVR_HEADLESS=1 QVR_FRAME_EVERY=1 " +
                              (click_every_frame ? "QVR_CLICK_EVERY=1 " : "") + dump +
                              "QVR_QUIT_AFTER_FRAMES=5000 QVR_FRAME_DIR='" + frames_dir +
                              "' timeout -k 5 240 '" QVR_BINARY_PATH "' > '" + dir.Join("log.txt") + "' 2>&1";
  const int status = std::system(command.c_str());
  const std::string log = qvrtest::TempDir::ReadFile(dir.Join("log.txt"));
  EXPECT_NE(status, -1);
  EXPECT_EQ(status & 0x7F, 0) << log;
  EXPECT_EQ((status >> 8) & 0xFF, 0) << log;
  // The safety net never fired and no save failed: the game asked to quit,
  // nobody closed it.
  EXPECT_EQ(log.find("message box"), std::string::npos) << log;
  return log;
}

// Every frame dump of the folder in presented order.
std::vector<Frame> ReadFrames(const std::string& frames_dir) {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(frames_dir)) names.push_back(entry.path().string());
  std::sort(names.begin(), names.end());
  std::vector<Frame> frames;
  std::vector<uint8_t> bytes;
  for (const std::string& name : names) {
    frames.push_back(ReadFrame(name, bytes));
    EXPECT_EQ(frames.back().cells.size(), size_t(kColumns * kRows)) << name;
    EXPECT_EQ(frames.back().text.size(), size_t(demo_golden::kTextCellColumns * demo_golden::kTextCellRows)) << name;
    if (frames.back().cells.size() != size_t(kColumns * kRows) ||
        frames.back().text.size() != size_t(demo_golden::kTextCellColumns * demo_golden::kTextCellRows))
      return {};
  }
  return frames;
}

TEST(DemoPlay, NightWipesToEveningCharacterFadesInThreeMessagesFollowAndTheGameEndsItself) {
  qvrtest::TempDir dir;
  CopyDemoGame(dir);
  const std::string frames_dir = dir.Join("frames"), sound = dir.Join("sound.wav");
  PlayToTheEnd(dir, frames_dir, sound);
  ASSERT_FALSE(::testing::Test::HasFailure());
  ExpectMusicVoicesAndFade(ReadCaptureMono(sound));

  std::vector<Frame> frames = ReadFrames(frames_dir);
  ASSERT_GE(frames.size(), 20u);
  ASSERT_LT(frames.size(), 4000u) << "the game did not end by itself";

  std::string nearest;
  const int shown = FindFrame(frames, 0, kCharacterShown, 0, 4, &nearest);
  ASSERT_GE(shown, 0) << "no frame shows the character in full before the window; nearest " << nearest;
  // The title came first, and went when its start was clicked.
  const auto title = std::find_if(frames.begin(), frames.end(), ShowsTitle);
  ASSERT_NE(title, frames.end()) << "no frame shows the title menu";
  EXPECT_LT(title - frames.begin(), shown);
  EXPECT_TRUE(std::none_of(frames.begin() + shown, frames.end(), ShowsTitle));

  // The wipe: the night first, then a frame in the middle of the wipe whose
  // sky lies between the night's and the evening's in every channel.
  int night = -1, mid_wipe = -1;
  for (int i = 0; i < shown && mid_wipe < 0; ++i) {
    const uint32_t sky = frames[size_t(i)].cells[kSkyCell];
    if (night < 0 && Distance({sky}, {kNightSky}) <= 3) night = i;
    bool between = night >= 0;
    for (int k = 0; k < 3 && between; ++k)
      between =
          Channel(sky, k) > Channel(kNightSky, k) + 3 && Channel(sky, k) + 3 < Channel(kCharacterShown[kSkyCell], k);
    if (between) mid_wipe = i;
  }
  ASSERT_GE(night, 0) << "no frame shows the night before the evening";
  std::string skies;
  for (int i = 0; i < shown; ++i) skies += Dump({frames[size_t(i)].cells[kSkyCell]}, 0, 1);
  ASSERT_GE(mid_wipe, 0) << "no frame shows the wipe half-way; the sky cell of the frames: " << skies;

  // The shimmer bends the sky and the sun left of her; the last frame that
  // differs there from the still evening ends the wipe and the shimmer.
  int still_from = mid_wipe;
  for (int i = mid_wipe; i < shown; ++i) {
    for (size_t row = 0; row < 8; ++row) {
      const size_t first = row * kColumns;
      const Cells left(kCharacterShown.begin() + long(first), kCharacterShown.begin() + long(first) + 6);
      const Cells seen(frames[size_t(i)].cells.begin() + long(first),
                       frames[size_t(i)].cells.begin() + long(first) + 6);
      if (Distance(seen, left) > 4) still_from = i + 1;
    }
  }
  EXPECT_GT(still_from, mid_wipe + 1) << "the shimmer bent nothing";

  // The fade: from then on the middle of her blouse grows steadily from the
  // background's colour towards hers, over many frames.
  const size_t blouse = 8 * kColumns + 9;
  int steps = 0;
  for (int i = still_from + 1; i <= shown; ++i) {
    const int before =
        Channel(frames[size_t(i - 1)].cells[blouse], 2) + Channel(frames[size_t(i - 1)].cells[blouse], 0);
    const int now = Channel(frames[size_t(i)].cells[blouse], 2) + Channel(frames[size_t(i)].cells[blouse], 0);
    EXPECT_GE(now, before) << frames[size_t(i)].name;
    if (now > before) ++steps;
  }
  EXPECT_GE(steps, 10);

  // The messages in order, each one whole at some point, the last one whole
  // in the last frame.
  size_t from = size_t(shown) + 1;
  const size_t window = size_t(kWindowFirstRow * kColumns);
  for (int m = 0; m < 3; ++m) {
    const int at = FindMessage(frames, from, m, &nearest);
    ASSERT_GE(at, 0) << "message " << m + 1 << " never shown whole; nearest " << nearest;
    from = size_t(at) + 1;
  }
  EXPECT_LE(Distance(frames.back().cells, kMessages[2], window), 6) << Dump(frames.back().cells, window, 48);
  EXPECT_LE(TextDistance(frames.back().text, demo_golden::kMessageText[2]), kTextTolerance)
      << DumpText(frames.back().text);
}

// The save file the game wrote under the player's data folder, or empty.
std::string FindSave(const std::string& home) {
  std::error_code error;
  for (auto it = std::filesystem::recursive_directory_iterator(home, error);
       !error && it != std::filesystem::recursive_directory_iterator(); it.increment(error)) {
    if (it->path().filename() == "save0001.dat") return it->path().string();
  }
  return {};
}

// A save's user value: 1 for a story under way, 0 for a finished one; -1
// for no save file.
int64_t SaveUserValue(const std::string& path) {
  const std::string b = path.empty() ? std::string() : qvrtest::TempDir::ReadFile(path);
  if (b.size() < 16 || b.compare(0, 4, std::string("QVZ\0", 4)) != 0) return -1;
  uint32_t value = 0;
  std::memcpy(&value, b.data() + 12, 4);
  return value;
}

// Where the load screen's save slot differs from the save of the second
// message of the scene "drawing", in a frame dump; empty when it shows it:
// the message number 2 in the digits' cells and the scene's name in the
// letters of the glyph sheet, each letter cell scaled to the text size. The
// frame shows the 640 x 480 screen scaled to its own size, and scaling
// softens a glyph's edges: each dot of a glyph counts as ink by the mean
// green of its area (the ink's green is bright, the slot's dark).
std::string SlotMismatch(const std::string& path) {
  const std::string b = qvrtest::TempDir::ReadFile(path);
  if (b.size() < 54) return "not a frame";
  uint32_t offset = 0, width = 0, height = 0;
  std::memcpy(&offset, b.data() + 10, 4);
  std::memcpy(&width, b.data() + 18, 4);
  std::memcpy(&height, b.data() + 22, 4);
  const uint64_t stride = (uint64_t(width) * 3 + 3) & ~uint64_t(3);
  if (width < 640 || height < 480 || offset + stride * height > b.size()) return "not a frame of the screen";
  // The mean green of a square of the 640 x 480 screen, in frame pixels.
  auto green = [&](double x, double y, double side) {
    const auto x0 = uint32_t(x * width / 640), y0 = uint32_t(y * height / 480);
    const uint32_t x1 = std::max(x0 + 1, uint32_t((x + side) * width / 640));
    const uint32_t y1 = std::max(y0 + 1, uint32_t((y + side) * height / 480));
    uint32_t sum = 0;
    for (uint32_t fy = y0; fy < y1; ++fy)
      for (uint32_t fx = x0; fx < x1; ++fx) sum += uint8_t(b[offset + stride * (height - 1 - fy) + fx * 3 + 1]);
    return sum / ((x1 - x0) * (y1 - y0));
  };
  // The dots of the glyph (each `scale` pixels a side from x, y) whose ink
  // does not show as it should.
  auto wrong_dots = [&](const menu::Glyph& g, double x, double y, double scale) {
    int wrong = 0;
    for (int row = 0; row < 7; ++row)
      for (int col = 0; col < 5; ++col) {
        const bool inked = (g.rows[row] & (0x10 >> col)) != 0;
        if (inked != (green(x + col * scale, y + row * scale, scale) > 85)) ++wrong;
      }
    return wrong;
  };
  const int digit = wrong_dots(*menu::FindGlyph('2'), menu::kSlotDigitX + 2, menu::kSlotDigitY + 2, menu::kDigitScale);
  if (digit != 0) return std::to_string(digit) + " dots of the message number differ";
  // A letter cell is scaled into the text size's square one pixel right of
  // and below the pen; a half-width letter moves the pen by half the size.
  const std::string name = "drawing";
  for (size_t i = 0; i < name.size(); ++i) {
    const double x = menu::kSlotTextX + double(i) * menu::kSlotTextSize / 2 + 1;
    const double y = menu::kSlotTextY + 1 + menu::kGlyphTop * menu::kTextSizeScale;
    // Two-pixel dots scaled twice blur the most: two dots may be misread,
    // another letter in the place differs in more.
    const int wrong = wrong_dots(*menu::FindGlyph(name[i]), x, y, menu::kTextSizeScale);
    if (wrong > 2)
      return "letter " + std::to_string(i) + " of the scene's name: " + std::to_string(wrong) + " dots differ";
  }
  return {};
}

// The game saves its place when the second message appears. A player who
// quits then (here by the stop signal, as soon as the save is on disk) and
// starts again finds the save on the title's load screen: the slot shows the
// message number and the scene's name, and picking it shows that message,
// without the night, the wipe or the first message; the game goes on to its
// end, which marks the save as a finished story. On the title the player
// also turns the music down with the volume slider: the music is quieter in
// the story that follows than under the title.
TEST(DemoPlay, TheSaveAtTheSecondMessageResumesThereAfterARestart) {
  qvrtest::TempDir dir;
  CopyDemoGame(dir);
  const std::string home = dir.Join("home");
  qvrtest::ChildOptions options;
  options.argv = {QVR_BINARY_PATH};
  options.working_dir = dir.Join("game");
  options.output_path = dir.Join("first.txt");
  options.unset_prefixes = {"QVR_", "XDG_"};
  options.set = {{"HOME", home}, {"QVR_HEADLESS", "1"}, {"QVR_CLICK_EVERY", "1"}, {"QVR_QUIT_AFTER_FRAMES", "5000"}};
  qvrtest::ChildProcess first;
  std::string error;
  ASSERT_TRUE(first.Start(options, &error)) << error;
  std::string save;
  for (int i = 0; i < 24000 && save.empty() && first.Running(); ++i) {
    usleep(10000);
    save = FindSave(home);
  }
  ASSERT_FALSE(save.empty()) << qvrtest::TempDir::ReadFile(dir.Join("first.txt"));
  first.Stop(SIGTERM, 10000);
  const std::string first_log = qvrtest::TempDir::ReadFile(dir.Join("first.txt"));
  ASSERT_EQ(SaveUserValue(save), 1) << "the player quit with the story under way: " << first_log;

  // The slider a quarter of the way along its track, then the load screen,
  // then the slot; then the story's clicks in the middle, where the title's
  // start would have been pressed before.
  const std::string frames_dir = dir.Join("frames"), sound = dir.Join("sound.wav");
  const std::string clicks = ClicksOn(menu::kVolumeTrack, 30, 1, 10, menu::kVolumeTrack.w / 4) + ";" +
                             ClicksOn(menu::kLoadButton, 60, 2) + ";" + ClicksOn(menu::kSaveSlot, 100, 2) + ";" +
                             ClicksOn({0, 0, 640, 480}, 160, 800, 4);
  PlayToTheEnd(dir, frames_dir, sound, clicks, false);
  const std::vector<Frame> frames = ReadFrames(frames_dir);
  ASSERT_GE(frames.size(), 2u);
  std::string nearest;
  EXPECT_LT(FindMessage(frames, 0, 0, &nearest), 0) << "the first message was shown again";
  const int second = FindMessage(frames, 0, 1, &nearest);
  ASSERT_GE(second, 0) << "the saved message never shown whole; nearest " << nearest;
  EXPECT_GE(FindMessage(frames, size_t(second) + 1, 2, &nearest), 0) << "the story did not go on; nearest " << nearest;

  // The title, then the load screen with the save in its slot, then the story.
  const auto title = std::find_if(frames.begin(), frames.end(), ShowsTitle);
  ASSERT_NE(title, frames.end()) << "no frame shows the title menu";
  std::string slot = "no frame shows the load screen";
  auto story = title;
  for (auto it = title; it != frames.begin() + second; ++it) {
    if (!ShowsLoadScreen(*it)) continue;
    story = it + 1;
    if (!slot.empty()) slot = SlotMismatch(frames_dir + "/" + it->name);
  }
  EXPECT_EQ(slot, "") << "the load screen's slot does not show the save";
  for (auto it = story; it != frames.end(); ++it) {
    EXPECT_GT(Distance({it->cells[kSkyCell]}, {kNightSky}), 3) << it->name << " shows the night";
    EXPECT_FALSE(ShowsTitle(*it) || ShowsLoadScreen(*it)) << it->name << " shows the title after the story went on";
  }
  ExpectMusicTurnedDown(ReadCaptureMono(sound));
  // The character stands there in full before the window opens.
  EXPECT_GE(FindFrame(frames, 0, kCharacterShown, 0, 4, &nearest), 0) << nearest;
  EXPECT_EQ(SaveUserValue(save), 0) << "the finished story starts from the beginning next time";
}

// The load screen's back button returns to the title, whose quit ends the
// game at once with 0: no story is shown.
TEST(DemoPlay, TheLoadScreenGoesBackAndTheTitlesQuitEndsTheGame) {
  qvrtest::TempDir dir;
  CopyDemoGame(dir);
  const std::string frames_dir = dir.Join("frames");
  PlayToTheEnd(dir, frames_dir, "",
               ClicksOn(menu::kLoadButton, 10, 1) + ";" + ClicksOn(menu::kBackButton, 40, 1) + ";" +
                   ClicksOn(menu::kQuitButton, 70),
               false);
  const std::vector<Frame> frames = ReadFrames(frames_dir);
  ASSERT_FALSE(frames.empty());
  EXPECT_LT(frames.size(), 600u) << "the game went on after quit";
  const auto load = std::find_if(frames.begin(), frames.end(), ShowsLoadScreen);
  ASSERT_NE(load, frames.end()) << "the load screen never showed";
  const auto back = std::find_if(load, frames.end(), ShowsTitle);
  EXPECT_NE(back, frames.end()) << "the title did not come back";
  EXPECT_FALSE(ShowsLoadScreen(frames.back()));
  std::string nearest;
  EXPECT_LT(FindFrame(frames, 0, kCharacterShown, 0, 4, &nearest), 0) << "the story began";
}

// A story file the engine refuses (here a few bytes that are no scene file)
// leaves the game without a story, not stuck: the start from the title goes
// straight to the story's end, and the game ends itself as after a story
// (the run's end is checked by PlayToTheEnd).
TEST(DemoPlay, AStoryFileTheEngineRefusesEndsTheGameInsteadOfHangingIt) {
  qvrtest::TempDir dir;
  CopyDemoGame(dir);
  qvrauthor::ArchiveWriter scene;
  scene.Add("STORY.VLS", std::string(48, 'X'));
  scene.WriteTo(dir.Join("game/scene.int"));
  const std::string frames_dir = dir.Join("frames");
  PlayToTheEnd(dir, frames_dir, "");
  const std::vector<Frame> frames = ReadFrames(frames_dir);
  ASSERT_FALSE(frames.empty());
  std::string nearest;
  EXPECT_LT(FindMessage(frames, 0, 0, &nearest), 0) << "a message of the story showed: " << nearest;
}

// "Return to the title" from the menu, answered yes, during the story: the
// story's window goes and the title shows again. The command is chosen at
// every presented frame (at the title and during the story's pictures the
// script waits for no event, so only a choice while a message waits for the
// player counts); once back at the title, its quit ends the game.
TEST(DemoPlay, ReturnToTheTitleFromTheStoryShowsTheTitleAgain) {
  qvrtest::TempDir dir;
  CopyDemoGame(dir);
  const std::string frames_dir = dir.Join("frames");
  std::filesystem::create_directories(frames_dir);
  std::string picks;
  for (int frame = 1; frame <= 1500; ++frame) picks += (picks.empty() ? "" : ",") + std::to_string(frame) + ":119";
  const std::string clicks = ClicksOn(menu::kStartButton, 10) + ";" + ClicksOn(menu::kQuitButton, 900, 10, 30);
  const std::string command = "cd '" + dir.Join("game") + "' && HOME='" + dir.Join("home") +
                              "' XDG_CONFIG_HOME= XDG_DATA_HOME= QVR_HEADLESS=1 QVR_FRAME_EVERY=1 QVR_CLICK_AT='" +
                              clicks + "' QVR_MENU_PICK='" + picks +
                              "' QVR_MSGBOX_ANSWER=yes QVR_QUIT_AFTER_FRAMES=5000 QVR_FRAME_DIR='" + frames_dir +
                              "' timeout -k 5 240 '" QVR_BINARY_PATH "' > '" + dir.Join("log.txt") + "' 2>&1";
  const int status = std::system(command.c_str());
  const std::string log = qvrtest::TempDir::ReadFile(dir.Join("log.txt"));
  ASSERT_EQ(status, 0) << log;
  EXPECT_NE(log.find("タイトル画面に戻ってよろしいですか？ -> yes"), std::string::npos) << log;
  const std::vector<Frame> frames = ReadFrames(frames_dir);
  ASSERT_FALSE(frames.empty());
  const auto title = std::find_if(frames.begin(), frames.end(), ShowsTitle);
  ASSERT_NE(title, frames.end()) << "the title never showed";
  const auto story = std::find_if(title, frames.end(), [](const Frame& f) { return !ShowsTitle(f); });
  ASSERT_NE(story, frames.end()) << "the story never began";
  const auto back = std::find_if(story, frames.end(), ShowsTitle);
  EXPECT_NE(back, frames.end()) << "the title did not come back";
  EXPECT_TRUE(ShowsTitle(frames.back())) << "the game did not end at the title";
}

}  // namespace
