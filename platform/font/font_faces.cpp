// Face names to font files, and the family list, on fontconfig.
//
// Games name the faces of the original platform. fontconfig alone answers a
// Latin face for "ＭＳ ゴシック" (and a fixed-pitch one for "ＭＳ Ｐゴシック"),
// so the names games use go through a table onto the installed Japanese
// faces with the same pitch first.
#include <fontconfig/fontconfig.h>

#include <cstdlib>
#include <cstring>
#include <map>
#include <mutex>
#include <string_view>

#include "platform/font/font.h"
#include "platform/font/font_faces.h"
#include "platform/os/text_codec.h"

namespace pf {
namespace font_detail {
namespace {

struct Alias {
  const char* name;    // UTF-8
  const char* family;  // installed stand-in family
  bool fixed_pitch;
};

// The first entry of each family is the name the family list shows.
constexpr Alias kAliases[] = {
    {"ＭＳ ゴシック", "IPAGothic", true}, {"ＭＳ Ｐゴシック", "IPAPGothic", false}, {"ＭＳ 明朝", "IPAMincho", true},
    {"ＭＳ Ｐ明朝", "IPAPMincho", false}, {"MS UI Gothic", "IPAPGothic", false},    {"MS Gothic", "IPAGothic", true},
    {"MS PGothic", "IPAPGothic", false},  {"MS Mincho", "IPAMincho", true},         {"MS PMincho", "IPAPMincho", false},
    {"Osaka－等幅", "IPAGothic", true},   {"メイリオ", "IPAPGothic", false},        {"Meiryo", "IPAPGothic", false},
};
constexpr size_t kListedAliases = 5;  // the ＭＳ faces and MS UI Gothic
constexpr const char* kDefaultFamily = "IPAGothic";

std::recursive_mutex g_lock;
FcConfig* g_config = nullptr;  // null: the system configuration
bool g_initialised = false;
std::map<std::string, ResolvedFace> g_resolved;

FcConfig* Config() {
  if (!g_initialised) {
    FcInit();
    g_initialised = true;
    // fontconfig keeps its configuration and caches until told to let go.
    std::atexit([] {
      std::lock_guard<std::recursive_mutex> lock(g_lock);
      if (g_config) FcConfigDestroy(g_config);
      g_config = nullptr;
      FcFini();
    });
  }
  return g_config;  // fontconfig reads null as its current configuration
}

const char* FamilyForAlias(std::string_view utf8) {
  for (const Alias& a : kAliases) {
    if (utf8 == a.name) return a.family;
  }
  if (utf8.find("明朝") != std::string_view::npos || utf8.find("Mincho") != std::string_view::npos) {
    return "IPAMincho";
  }
  return nullptr;
}

// The best installed match for a family that has hiragana; false when none.
bool MatchJapanese(const char* family, ResolvedFace* out) {
  FcPattern* pattern = FcPatternCreate();
  if (!pattern) return false;
  if (family && *family) FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(family));
  FcPatternAddString(pattern, FC_LANG, reinterpret_cast<const FcChar8*>("ja"));
  FcPatternAddBool(pattern, FC_SCALABLE, FcTrue);
  FcConfig* config = Config();
  FcConfigSubstitute(config, pattern, FcMatchPattern);
  FcDefaultSubstitute(pattern);
  FcResult result = FcResultNoMatch;
  FcPattern* match = FcFontMatch(config, pattern, &result);
  FcPatternDestroy(pattern);
  if (!match) return false;
  bool ok = false;
  FcChar8* file = nullptr;
  FcCharSet* charset = nullptr;
  int index = 0;
  if (FcPatternGetString(match, FC_FILE, 0, &file) == FcResultMatch &&
      FcPatternGetCharSet(match, FC_CHARSET, 0, &charset) == FcResultMatch && FcCharSetHasChar(charset, 0x3042)) {
    FcPatternGetInteger(match, FC_INDEX, 0, &index);
    out->file = reinterpret_cast<const char*>(file);
    out->index = index;
    ok = true;
  }
  FcPatternDestroy(match);
  return ok;
}

}  // namespace

bool ResolveFace(const std::string& face_sjis, ResolvedFace* out) {
  std::lock_guard<std::recursive_mutex> lock(g_lock);
  auto it = g_resolved.find(face_sjis);
  if (it != g_resolved.end()) {
    *out = it->second;
    return true;
  }
  std::string utf8 = SjisToUtf8Lossy(face_sjis);
  const char* alias = FamilyForAlias(utf8);
  ResolvedFace found;
  bool ok = alias ? MatchJapanese(alias, &found) : MatchJapanese(utf8.c_str(), &found);
  if (!ok) ok = MatchJapanese(kDefaultFamily, &found);
  if (!ok) return false;
  g_resolved[face_sjis] = found;
  *out = found;
  return true;
}

void ForgetResolvedFaces() {
  std::lock_guard<std::recursive_mutex> lock(g_lock);
  g_resolved.clear();
}

}  // namespace font_detail

namespace {

// Cuts a Shift-JIS name to at most `limit` bytes without splitting a character.
std::string CutSjis(const std::string& s, size_t limit) {
  size_t i = 0;
  while (i < s.size()) {
    unsigned char c = static_cast<unsigned char>(s[i]);
    size_t n = ((c >= 0x81 && c <= 0x9F) || (c >= 0xE0 && c <= 0xFC)) && i + 1 < s.size() ? 2 : 1;
    if (i + n > limit) break;
    i += n;
  }
  return s.substr(0, i);
}

// The Japanese name of a listed font when it has one, else its first name.
std::string JapaneseFullName(FcPattern* font) {
  FcChar8* name = nullptr;
  FcChar8* lang = nullptr;
  for (int i = 0; FcPatternGetString(font, FC_FULLNAME, i, &name) == FcResultMatch; ++i) {
    if (FcPatternGetString(font, FC_FULLNAMELANG, i, &lang) == FcResultMatch &&
        std::strcmp(reinterpret_cast<const char*>(lang), "ja") == 0) {
      return reinterpret_cast<const char*>(name);
    }
  }
  if (FcPatternGetString(font, FC_FULLNAME, 0, &name) == FcResultMatch) return reinterpret_cast<const char*>(name);
  if (FcPatternGetString(font, FC_FAMILY, 0, &name) == FcResultMatch) return reinterpret_cast<const char*>(name);
  return {};
}

}  // namespace

void EnumFontFamilies(const std::function<bool(const FontFamilyInfo&)>& visit) {
  using namespace font_detail;
  std::lock_guard<std::recursive_mutex> lock(g_lock);
  FcConfig* config = Config();
  FcPattern* pattern = FcNameParse(reinterpret_cast<const FcChar8*>(":lang=ja:outline=true:scalable=true"));
  FcObjectSet* objects =
      FcObjectSetBuild(FC_FAMILY, FC_FULLNAME, FC_FULLNAMELANG, FC_SPACING, FC_FONTFORMAT, FC_FILE, nullptr);
  FcFontSet* set = pattern && objects ? FcFontList(config, pattern, objects) : nullptr;
  if (pattern) FcPatternDestroy(pattern);
  if (objects) FcObjectSetDestroy(objects);
  if (!set) return;

  std::vector<FontFamilyInfo> listed;
  std::map<std::string, bool> installed_families;
  for (int i = 0; i < set->nfont; ++i) {
    FcPattern* font = set->fonts[i];
    FontFamilyInfo info;
    std::string sjis;
    if (!Utf8ToSjis(JapaneseFullName(font), sjis) || sjis.empty()) continue;
    info.full_name = CutSjis(sjis, 63);
    FcChar8* format = nullptr;
    if (FcPatternGetString(font, FC_FONTFORMAT, 0, &format) == FcResultMatch) {
      std::string_view f(reinterpret_cast<const char*>(format));
      if (f == "TrueType" || f == "CFF") info.font_type = kTrueTypeFontType;
    }
    info.charset = kShiftJisCharset;  // the pattern asked for Japanese coverage
    int spacing = FC_PROPORTIONAL;
    FcPatternGetInteger(font, FC_SPACING, 0, &spacing);
    // Faces with full-width kanji and half-width Latin report "dual"; they are
    // the fixed-pitch faces of this character set.
    info.pitch_and_family = (spacing == FC_MONO || spacing == FC_DUAL) ? kFixedPitch : kVariablePitch;
    FcChar8* family = nullptr;
    for (int k = 0; FcPatternGetString(font, FC_FAMILY, k, &family) == FcResultMatch; ++k) {
      installed_families[reinterpret_cast<const char*>(family)] = true;
    }
    bool duplicate = false;
    for (const FontFamilyInfo& seen : listed) duplicate = duplicate || seen.full_name == info.full_name;
    if (!duplicate) listed.push_back(info);
  }
  FcFontSetDestroy(set);

  // The names games use come first, for the faces that stand in for them.
  for (size_t i = 0; i < kListedAliases; ++i) {
    const Alias& a = kAliases[i];
    if (!installed_families.count(a.family)) continue;
    FontFamilyInfo info;
    if (!Utf8ToSjis(a.name, info.full_name)) continue;
    info.font_type = kTrueTypeFontType;
    info.charset = kShiftJisCharset;
    info.pitch_and_family = a.fixed_pitch ? kFixedPitch : kVariablePitch;
    if (!visit(info)) return;
  }
  for (const FontFamilyInfo& info : listed) {
    if (!visit(info)) return;
  }
}

bool by_path::UseFontDirectoryOnly(const std::string& directory) {
  using namespace font_detail;
  std::lock_guard<std::recursive_mutex> lock(g_lock);
  Config();
  FcConfig* fresh = nullptr;
  if (!directory.empty()) {
    fresh = FcConfigCreate();
    if (!fresh) return false;
    if (!FcConfigAppFontAddDir(fresh, reinterpret_cast<const FcChar8*>(directory.c_str()))) {
      FcConfigDestroy(fresh);
      return false;
    }
  }
  if (g_config) FcConfigDestroy(g_config);
  g_config = fresh;
  ForgetResolvedFaces();
  return true;
}

}  // namespace pf
