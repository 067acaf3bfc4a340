// The particle natives (271-275, 426, 427): each sends one message to the
// particle task whose id is the first argument.
#include <cstring>

#include "script/natives_common.h"
#include "script/natives_resource_path.h"
#include "script/particle_messages.h"
#include "script/script_native_table.h"
#include "task/task_message.h"

namespace qn {
namespace {

constexpr const char* kParticleScriptCategory = "ptcl";
constexpr const char* kPictureCategory = "image";

intptr_t ToParticles(void* host, const uint32_t* args, qnTaskMessageType type, intptr_t p2 = 0) {
  return ScriptHost(host)->Ask(Signed(args[0]), type, 0, p2, 0, 0);
}

// The script's text resolved into a path field of the set-up block; false
// when it does not resolve or does not fit the field with its NUL.
bool ResolveInto(const qnScriptVm* vm, uint32_t address, const char* category, char* field, size_t capacity) {
  ExpandScriptText(vm, address, qnScriptTextBuffer, kScriptTextBufferSize);
  return ResolveScriptResourcePath(qnScriptTextBuffer, category, field, capacity) != 0 &&
         std::memchr(field, 0, capacity) != nullptr;
}

// 271 (task, particle script, picture, count, depth, address of 32 words):
// a path that does not fit its field sends nothing. The answer is always 1.
int32_t LoadParticles(qnScriptVm* vm, void* host, const uint32_t* args, uint32_t* result) {
  qnParticleBlock block{};
  const bool script_found =
      ResolveInto(vm, args[1], kParticleScriptCategory, block.script_name, sizeof block.script_name);
  ExpandScriptText(vm, args[2], qnScriptTextBuffer, kScriptTextBufferSize);
  // No picture is an empty name; one too long for its field is refused.
  const bool picture_fits = qnScriptTextBuffer[0] == 0 ||
                            ResolveInto(vm, args[2], kPictureCategory, block.picture_name, sizeof block.picture_name);
  if (script_found && picture_fits) {
    block.count = args[3];
    std::memcpy(&block.depth, &args[4], sizeof block.depth);
    if (!vm->ReadRange(args[5], block.user_words, sizeof block.user_words)) {
      std::memset(block.user_words, 0, sizeof block.user_words);
    }
    ToParticles(host, args, kParticleMsgLoad, TaskParam(&block));
  }
  return PushResult(result, 1);
}

template <qnTaskMessageType kType>
int32_t Plain(qnScriptVm*, void* host, const uint32_t* args, uint32_t*) {
  ToParticles(host, args, kType);
  return kScriptContinue;
}

int32_t IsRunning(qnScriptVm*, void* host, const uint32_t* args, uint32_t* result) {
  return PushResult(result, static_cast<int32_t>(ToParticles(host, args, kParticleMsgRunning)));
}

// 275 (task, address of 32 words): the words go by address, only when all
// of them lie in the script's memory.
int32_t UserWords(qnScriptVm* vm, void* host, const uint32_t* args, uint32_t*) {
  uint8_t* words = vm->ResolveRange(args[1], sizeof(qnParticleBlock::user_words));
  if (words) ToParticles(host, args, kParticleMsgUserWords, TaskParam(words));
  return kScriptContinue;
}

template <qnTaskMessageType kType>
int32_t Value(qnScriptVm*, void* host, const uint32_t* args, uint32_t*) {
  ToParticles(host, args, kType, Signed(args[1]));
  return kScriptContinue;
}

}  // namespace

void RegisterParticleNatives(qnScriptNative* table) {
  table[271] = LoadParticles;
  table[272] = Plain<kParticleMsgStart>;
  table[273] = Plain<kParticleMsgStop>;
  table[274] = IsRunning;
  table[275] = UserWords;
  table[426] = Value<kParticleMsgAlpha>;
  table[427] = Value<kParticleMsgTarget>;
}

}  // namespace qn
