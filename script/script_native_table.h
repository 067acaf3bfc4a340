// qnScriptNativeTable: the 633 natives that scripts in script tasks call by
// number, plus the empty entry behind them.
//
// Every number has one row of fixed facts (its family, the argument words the
// compiled call passes, whether it pushes a result). A number whose native is
// not built yet points at a stub made for that number: it logs once, pushes 0
// when the native has a result, and ends the slice, so a script that polls it
// in a loop waits a frame per call instead of spinning. Number 589 has no
// native: its entry is empty (the call is dropped and the script goes on), as
// are all numbers from 633 on.
#pragma once

#include <cstddef>
#include <cstdint>

#include "script/script_native.h"

namespace qn {

inline constexpr uint32_t kScriptNativeCount = 633;

// The families natives belong to (one per group of natives built together).
enum class ScriptNativeFamily : uint8_t {
  kNone,           // no native (589)
  kParticleMaths,  // maths shared with the particle task
  kInput,          // input task and script loading
  kTextPlanes,
  kTasks,  // tasks, events and script control
  kTextsMemoryFiles,
  kMessageWindow,
  kPlanesButtons,
  kSound,
  kUiScriptTask,
  kSceneReader,
  kImageList,
  kMotion,
  kSystem,
  kSettingsVoice,
  kSeenImages,
  kTables,
  kRenderEffects,
  k3DView,
  kXml,
  kDictionary,
  kMaths,
  kImageBuffers,
  kSceneHistory,
  kSaveData,
  kSceneDataNameLists,
  kRectsTaskVarsMatrices,
  kRegistryNetwork,
  kNameTablesDebug,
  kParticlesMovies,
  kMahjong,
};

const char* ScriptNativeFamilyName(ScriptNativeFamily family);

struct ScriptNativeRow {
  ScriptNativeFamily family;
  uint8_t argument_words;  // the words a compiled call passes (B = 4 x words)
  bool pushes_result;
};

// The row of a number; family kNone for 589 and for numbers from 633 on.
ScriptNativeRow GetScriptNativeRow(uint32_t number);

// The table script tasks install. Built on first use; later families (and
// libraries above this one) put their natives in with SetScriptTaskNative
// before the first script runs.
ScriptNatives ScriptTaskNatives();
// Replaces the native of a number; ignored for numbers without a row.
void SetScriptTaskNative(uint32_t number, qnScriptNative native);
// True while the number still points at its stub.
bool IsScriptNativeStub(uint32_t number);
// How many stub calls have been made since the start (for tests and tools).
uint64_t ScriptNativeStubCalls();

// The process-wide buffers natives expand script texts into. Their contents
// are not kept past the native, except that the engine core reads the file
// name a native has just placed in the first one.
inline constexpr size_t kScriptTextBufferSize = 3328;
inline constexpr size_t kScriptTextBuffer2Size = 1024;
extern char qnScriptTextBuffer[kScriptTextBufferSize];
extern char qnScriptTextBuffer2[kScriptTextBuffer2Size];

// Family registration: each family's file fills its numbers.
void RegisterScriptTaskNatives(qnScriptNative* table);
void RegisterInputNatives(qnScriptNative* table);
void RegisterClockNatives(qnScriptNative* table);
// The main window, the program and task indexes.
void RegisterSystemNatives(qnScriptNative* table);
// The clipboard, message boxes, text files and the desktop's opener.
void RegisterDesktopNatives(qnScriptNative* table);
// The logical screen, the perspective distance and the frame capture.
void RegisterScreenNatives(qnScriptNative* table);
// The file manager's preload list.
void RegisterPreloadNatives(qnScriptNative* table);
// The player's settings and the system voices.
void RegisterSettingsNatives(qnScriptNative* table);
// Values kept in the user's registry.
void RegisterRegistryNatives(qnScriptNative* table);
// The script side of the network task.
void RegisterNetworkNatives(qnScriptNative* table);
// Rectangles, task variables, matrices and effect control.
void RegisterRectTaskVarNatives(qnScriptNative* table);
// String variables; also gives every new script task its own table.
void RegisterStringVarNatives(qnScriptNative* table);
// The script task's scene data and name lists, scene readers, scene history.
void RegisterSceneDataNatives(qnScriptNative* table);
void RegisterSceneReaderNatives(qnScriptNative* table);
void RegisterSceneHistoryNatives(qnScriptNative* table);
// Motion sets by handle and the holders of their saved forms.
void RegisterMotionNatives(qnScriptNative* table);
// The particle task's set-up, start, stop, query, words, alpha and target.
void RegisterParticleNatives(qnScriptNative* table);
// Save containers and save files, one chunk per kind of game state.
void RegisterSaveDataNatives(qnScriptNative* table);
// Name tables by handle.
void RegisterNameTableNatives(qnScriptNative* table);
// The debug tools' and the message list's tasks.
void RegisterDebugToolNatives(qnScriptNative* table);
// The UI-script task's messages: load, start, image list, jump, events,
// objects and parameter lines.
void RegisterUiScriptTaskNatives(qnScriptNative* table);

}  // namespace qn
