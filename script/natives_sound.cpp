#include "script/natives_sound.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "core/file_manager.h"
#include "core/util_number.h"
#include "script/natives_common.h"
#include "script/natives_resource_path.h"
#include "script/natives_tables_support.h"
#include "script/script_native_table.h"
#include "script/text_lines.h"
#include "task/sound_messages.h"
#include "task/task_numbers.h"

namespace qn {
namespace {

constexpr const char* kSoundCategory = "sound";
// The modes of natives 155 and 604.
constexpr uint32_t kModeStream = 1;
constexpr uint32_t kModeWhole = 2;

// Sends to the sound task; the answer starts at `initial`.
intptr_t ToSound(void* host, qnTaskMessageType type, intptr_t p1 = 0, intptr_t p2 = 0, intptr_t initial = 0) {
  qnTaskScript* task = ScriptHost(host);
  const auto sound = static_cast<int32_t>(task->Ask(0, kTaskMsgSoundTaskId, 0, 0, 0, -1));
  if (sound < 0) return initial;
  return task->Ask(sound, type, p1, p2, 0, initial);
}

// The script's name expanded and resolved as a sound path; false when it
// does not resolve.
bool SoundPath(const qnScriptVm* vm, uint32_t address, char* path, size_t capacity) {
  ExpandScriptText(vm, address, qnScriptTextBuffer, kScriptTextBufferSize);
  return ResolveScriptResourcePath(qnScriptTextBuffer, kSoundCategory, path, capacity) != 0;
}

template <qnTaskMessageType kType>
int32_t NativeChannel(qnScriptVm*, void* host, const uint32_t* args, uint32_t*) {
  ToSound(host, kType, Signed(args[0]));
  return kScriptContinue;
}

template <qnTaskMessageType kType>
int32_t NativeChannelValue(qnScriptVm*, void* host, const uint32_t* args, uint32_t*) {
  ToSound(host, kType, Signed(args[0]), Signed(args[1]));
  return kScriptContinue;
}

template <qnTaskMessageType kType>
int32_t NativeChannelAnswer(qnScriptVm*, void* host, const uint32_t* args, uint32_t* result) {
  return PushResult(result, static_cast<int32_t>(ToSound(host, kType, Signed(args[0]))));
}

// 163, 166 (channel, target, duration).
template <qnTaskMessageType kType>
int32_t NativeFade(qnScriptVm*, void* host, const uint32_t* args, uint32_t*) {
  ToSound(host, kType, Signed(args[0]), SoundFadeParam(Signed(args[1]), Signed(args[2])));
  return kScriptContinue;
}

// 167, 168, 347, 348 (channel, words...): the words by address, floats as
// the script stored them.
template <qnTaskMessageType kType, int kWords>
int32_t NativeWords(qnScriptVm*, void* host, const uint32_t* args, uint32_t*) {
  uint32_t words[kWords];
  std::memcpy(words, args + 1, sizeof words);
  ToSound(host, kType, Signed(args[0]), TaskParam(words));
  return kScriptContinue;
}

// 349 (channel), 588 (channel): a word the task may fill, 0 when it does not.
template <qnTaskMessageType kType>
int32_t NativeFilledWord(qnScriptVm*, void* host, const uint32_t* args, uint32_t* result) {
  int32_t word = 0;
  ToSound(host, kType, Signed(args[0]), TaskParam(&word));
  return PushResult(result, word);
}

// 155 (channel, -, name, mode).
int32_t NativeLoad(qnScriptVm* vm, void* host, const uint32_t* args, uint32_t* result) {
  const uint32_t mode = args[3];
  char path[kScriptTextBuffer2Size];
  if ((mode != kModeStream && mode != kModeWhole) || !SoundPath(vm, args[2], path, sizeof path))
    return PushResult(result, 0);
  const qnTaskMessageType type = mode == kModeStream ? kSoundMsgLoadStream : kSoundMsgLoadStatic;
  return PushResult(result, static_cast<int32_t>(ToSound(host, type, Signed(args[0]), TaskParam(path))));
}

// 604 (selector, -, name, group flag, mode): a channel of a group, or of the
// first group of a kind.
int32_t NativeGroupLoad(qnScriptVm* vm, void* host, const uint32_t* args, uint32_t* result) {
  const uint32_t mode = args[4];
  if (mode != kModeStream && mode != kModeWhole) return PushResult(result, 0);
  char path[kScriptTextBuffer2Size];
  if (!SoundPath(vm, args[2], path, sizeof path)) return PushResult(result, -1);
  const bool by_group = args[3] != 0;
  const bool stream = mode == kModeStream;
  const qnTaskMessageType type = by_group ? (stream ? kSoundMsgGroupLoadStream : kSoundMsgGroupLoadStatic)
                                          : (stream ? kSoundMsgKindLoadStream : kSoundMsgKindLoadStatic);
  return PushResult(result, static_cast<int32_t>(ToSound(host, type, Signed(args[0]), TaskParam(path), -1)));
}

// 602 (group id, kind, first, end, volume).
int32_t NativeAddGroup(qnScriptVm*, void* host, const uint32_t* args, uint32_t*) {
  int32_t fields[4];
  std::memcpy(fields, args + 1, sizeof fields);
  ToSound(host, kSoundMsgAddGroup, Signed(args[0]), TaskParam(fields));
  return kScriptContinue;
}

// 284 (-, name): 1 when the sound file can be found.
int32_t NativeSoundExists(qnScriptVm* vm, void*, const uint32_t* args, uint32_t* result) {
  char path[kScriptTextBuffer2Size];
  return PushResult(result, SoundPath(vm, args[1], path, sizeof path) && ResourceFileExists(path) ? 1 : 0);
}

// 400 (-, name): the loop list, one record per line: a name, then the loop
// start and end in frames (decimal or 0x hexadecimal; 0 and -1 when left
// out). A missing file does nothing.
int32_t NativeLoopList(qnScriptVm* vm, void* host, const uint32_t* args, uint32_t*) {
  ExpandScriptText(vm, args[1], qnScriptTextBuffer, kScriptTextBufferSize);
  std::vector<uint8_t> bytes;
  if (!ReadScriptResourceWhole(qnScriptTextBuffer, kSoundCategory, &bytes)) return kScriptContinue;
  qnTextLines lines;
  lines.InsertText(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()), 0);
  lines.Normalize();
  for (size_t i = 0; i < lines.size(); ++i) {
    std::string& line = lines.Text(i);
    line.erase(std::remove(line.begin(), line.end(), '"'), line.end());
    std::vector<std::string> tokens;
    for (size_t at = 0; at < line.size() && tokens.size() < 3;) {
      const size_t blank = line.find(' ', at);
      const size_t end = blank == std::string::npos ? line.size() : blank;
      if (end > at) tokens.push_back(line.substr(at, end - at));
      at = end + 1;
    }
    if (tokens.empty()) continue;
    char path[kScriptTextBuffer2Size];
    if (!ResolveScriptResourcePath(tokens[0].c_str(), kSoundCategory, path, sizeof path)) continue;
    qnSoundLoopInfo record{};
    // The record holds 31 bytes of the name and its NUL (zeroed above).
    std::memcpy(record.name, path, std::min(std::strlen(path), sizeof record.name - 1));
    record.loopStart = tokens.size() > 1 ? TextToInt64(tokens[1].c_str()) : 0;
    record.loopEnd = tokens.size() > 2 ? TextToInt64(tokens[2].c_str()) : -1;
    ToSound(host, kSoundMsgLoopInfo, 0, TaskParam(&record));
  }
  return kScriptContinue;
}

}  // namespace

void RegisterSoundNatives(qnScriptNative* table) {
  table[155] = NativeLoad;
  table[156] = NativeChannel<kSoundMsgUnload>;
  table[157] = NativeChannelValue<kSoundMsgPlay>;
  table[158] = NativeChannel<kSoundMsgPause>;
  table[159] = NativeChannel<kSoundMsgStop>;
  table[160] = NativeChannelAnswer<kSoundMsgIsPlaying>;
  table[161] = NativeChannelValue<kSoundMsgSetVolume>;
  table[162] = NativeChannelAnswer<kSoundMsgGetVolume>;
  table[163] = NativeFade<kSoundMsgFadeVolume>;
  table[164] = NativeChannelValue<kSoundMsgSetPan>;
  table[165] = NativeChannelAnswer<kSoundMsgGetPan>;
  table[166] = NativeFade<kSoundMsgFadePan>;
  table[167] = NativeWords<kSoundMsgMaxDistance, 2>;
  table[168] = NativeWords<kSoundMsgPosition3D, 3>;
  table[347] = NativeWords<kSoundMsgVelocity3D, 3>;
  table[348] = NativeWords<kSoundMsgDopplerFactor, 1>;
  table[349] = NativeFilledWord<kSoundMsgIsFading>;
  table[569] = NativeChannelAnswer<kSoundMsgLengthMs>;
  table[587] = NativeChannelAnswer<kSoundMsgPlayCount>;
  table[588] = NativeFilledWord<kSoundMsgNothing>;
  table[602] = NativeAddGroup;
  table[603] = NativeChannel<kSoundMsgRemoveGroup>;
  table[604] = NativeGroupLoad;
  table[284] = NativeSoundExists;
  table[400] = NativeLoopList;
}

}  // namespace qn
