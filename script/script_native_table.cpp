/*
 * Builds and hands out the table through which script tasks reach their natives by number. Each
 * number with a family starts on its own stub, then the registration functions overwrite the
 * entries they implement, and SetScriptTaskNative can replace single entries later. All of this
 * works on one process-wide array, built when it is first asked for. Stubs that are called add to
 * a shared counter, and each writes one console note at most.
 */
#include "script/script_native_table.h"

#include <array>
#include <atomic>
#include <cstdio>
#include <utility>

#include "platform/os/console_note.h"
#include "script/natives_library.h"
#include "script/natives_scene.h"
#include "script/natives_sound.h"
#include "script/natives_tables_support.h"

namespace qn {

char qnScriptTextBuffer[kScriptTextBufferSize];
char qnScriptTextBuffer2[kScriptTextBuffer2Size];

namespace {

// Entry kScriptNativeCount stays null: the empty entry behind the table.
using NativeArray = std::array<qnScriptNative, kScriptNativeCount + 1>;

// Relaxed order is enough for the counter and the flags, because no other data is published
// through them.
std::atomic<uint64_t> g_stub_calls{0};
std::array<std::atomic<bool>, kScriptNativeCount> g_stub_logged{};

// A native is not told the number it was called by, so the number is a template argument and each
// one gets a function of its own.
template <uint32_t N>
int32_t StubNative(qnScriptVm*, void*, const uint32_t*, uint32_t* result) {
  const ScriptNativeRow row = GetScriptNativeRow(N);
  g_stub_calls.fetch_add(1, std::memory_order_relaxed);
  // The exchange returns the old value, so even with several callers at once just one of them sees
  // false and writes the note.
  if (!g_stub_logged[N].exchange(true, std::memory_order_relaxed))
    pf::ConsoleNote("script native %u (%s) is not available yet", N, ScriptNativeFamilyName(row.family));
  // Yielding makes each call cost a frame, so a polling loop cannot spin;
  // pushing 0 keeps an expression that uses the value balanced.
  if (row.pushes_result) {
    *result = 0;
    return kScriptPushYield;
  }
  return kScriptYield;
}

// The pack expands in order, so element n is the stub for number n, which BuildTable and
// IsScriptNativeStub rely on when they index kStubs.
template <uint32_t... N>
constexpr std::array<qnScriptNative, sizeof...(N)> MakeStubs(std::integer_sequence<uint32_t, N...>) {
  return {&StubNative<N>...};
}

const std::array<qnScriptNative, kScriptNativeCount> kStubs =
    MakeStubs(std::make_integer_sequence<uint32_t, kScriptNativeCount>{});

// Numbers 0-3, 141, 429, 439 and 464 share a native that does nothing.
int32_t NothingNative(qnScriptVm*, void*, const uint32_t*, uint32_t*) { return kScriptContinue; }

// Fills the table in layers, where a later write to a number wins: stubs first, then the shared
// do-nothing native, then the families. A number that no layer after the first touches keeps its
// stub. The value-initialised array leaves the last entry null, since the loop ends one short of
// it.
NativeArray BuildTable() {
  NativeArray table{};
  for (uint32_t n = 0; n < kScriptNativeCount; ++n)
    table[n] = GetScriptNativeRow(n).family == ScriptNativeFamily::kNone ? nullptr : kStubs[n];
  for (uint32_t n : {0u, 1u, 2u, 3u, 141u, 429u, 439u, 464u}) table[n] = NothingNative;
  // The families get the local array, not Table(), whose static is still being initialised here. A
  // registration function must therefore write through its argument and must not call
  // SetScriptTaskNative or ScriptTaskNatives, which would enter that initialisation again.
  RegisterScriptTaskNatives(table.data());
  RegisterInputNatives(table.data());
  RegisterClockNatives(table.data());
  RegisterSystemNatives(table.data());
  RegisterDesktopNatives(table.data());
  RegisterScreenNatives(table.data());
  RegisterPreloadNatives(table.data());
  RegisterSettingsNatives(table.data());
  RegisterRegistryNatives(table.data());
  RegisterNetworkNatives(table.data());
  RegisterRectTaskVarNatives(table.data());
  RegisterStringVarNatives(table.data());
  RegisterSceneDataNatives(table.data());
  RegisterSceneReaderNatives(table.data());
  RegisterSceneHistoryNatives(table.data());
  RegisterMotionNatives(table.data());
  RegisterParticleNatives(table.data());
  RegisterSaveDataNatives(table.data());
  RegisterNameTableNatives(table.data());
  RegisterDebugToolNatives(table.data());
  RegisterUiScriptTaskNatives(table.data());
  RegisterTextPlaneNatives(table.data());
  RegisterMessageWindowNatives(table.data());
  RegisterPlaneNatives(table.data());
  RegisterButtonNatives(table.data());
  RegisterScreenTileNatives(table.data());
  RegisterImageListNatives(table.data());
  RegisterImageBufferNatives(table.data());
  RegisterRenderEffectNatives(table.data());
  RegisterImageFileNatives(table.data());
  RegisterView3DNatives(table.data());
  RegisterLibraryNatives(table.data());
  RegisterTableNatives(table.data());
  RegisterSeenImageNatives(table.data());
  RegisterXmlNatives(table.data());
  RegisterSoundNatives(table.data());
  RegisterVoiceNatives(table.data());
  return table;
}

// The static is built once, even if several threads ask at the same time. Callers get a reference,
// so a replaced entry changes the table itself and not a copy.
NativeArray& Table() {
  static NativeArray table = BuildTable();
  return table;
}

}  // namespace

// The switch has no default, so a compiler can warn when a new family lacks a name here. The final
// "?" answers values that are no enumerator.
const char* ScriptNativeFamilyName(ScriptNativeFamily family) {
  switch (family) {
    case ScriptNativeFamily::kNone: return "none";
    case ScriptNativeFamily::kParticleMaths: return "particle maths";
    case ScriptNativeFamily::kInput: return "input and script loading";
    case ScriptNativeFamily::kTextPlanes: return "text planes";
    case ScriptNativeFamily::kTasks: return "tasks, events and script control";
    case ScriptNativeFamily::kTextsMemoryFiles: return "texts, memory and files";
    case ScriptNativeFamily::kMessageWindow: return "message window and wallpaper";
    case ScriptNativeFamily::kPlanesButtons: return "planes and buttons";
    case ScriptNativeFamily::kSound: return "sound";
    case ScriptNativeFamily::kUiScriptTask: return "UI-script task";
    case ScriptNativeFamily::kSceneReader: return "scene reader";
    case ScriptNativeFamily::kImageList: return "image list";
    case ScriptNativeFamily::kMotion: return "motion";
    case ScriptNativeFamily::kSystem: return "system";
    case ScriptNativeFamily::kSettingsVoice: return "settings and voice";
    case ScriptNativeFamily::kSeenImages: return "seen images";
    case ScriptNativeFamily::kTables: return "tables";
    case ScriptNativeFamily::kRenderEffects: return "render effects";
    case ScriptNativeFamily::k3DView: return "3D view";
    case ScriptNativeFamily::kXml: return "XML documents";
    case ScriptNativeFamily::kDictionary: return "dictionary and words";
    case ScriptNativeFamily::kMaths: return "maths";
    case ScriptNativeFamily::kImageBuffers: return "image buffers";
    case ScriptNativeFamily::kSceneHistory: return "scene history";
    case ScriptNativeFamily::kSaveData: return "save data";
    case ScriptNativeFamily::kSceneDataNameLists: return "scene data and name lists";
    case ScriptNativeFamily::kRectsTaskVarsMatrices: return "rectangles, task variables, matrices and effects";
    case ScriptNativeFamily::kRegistryNetwork: return "registry and network";
    case ScriptNativeFamily::kNameTablesDebug: return "name tables, debug tools and string variables";
    case ScriptNativeFamily::kParticlesMovies: return "particles and movies";
    case ScriptNativeFamily::kMahjong: return "mahjong";
  }
  return "?";
}

ScriptNatives ScriptTaskNatives() {
  // count includes the empty entry, so the machine sees exactly the table.
  return {Table().data(), kScriptNativeCount + 1};
}

// The range test also keeps the empty entry at index 633 null. A null native is stored as given
// and turns the number into an empty entry.
void SetScriptTaskNative(uint32_t number, qnScriptNative native) {
  if (number >= kScriptNativeCount || GetScriptNativeRow(number).family == ScriptNativeFamily::kNone) return;
  Table()[number] = native;
}

// Compares with the stub made for this number. The do-nothing numbers answer false, and so does
// 589 because its entry is null and not a stub.
bool IsScriptNativeStub(uint32_t number) { return number < kScriptNativeCount && Table()[number] == kStubs[number]; }

uint64_t ScriptNativeStubCalls() { return g_stub_calls.load(std::memory_order_relaxed); }

}  // namespace qn
