// Dictionary and word natives (515-519, 540): a map from texts to integers
// that a script holds by a handle id, and two ways of picking words out of a
// blank-separated text. Texts are used as they stand (never expanded).
#include <map>
#include <string>

#include "core/handle_table.h"
#include "core/util_text.h"
#include "script/natives_common.h"
#include "script/natives_texts_support.h"
#include "script/script_native_table.h"

namespace qn {
namespace {

// Keys in byte order (a key that is a prefix of another sorts first).
using Dictionary = std::map<std::string, int32_t>;

void* DictionaryCookie(uint32_t id) { return reinterpret_cast<void*>(uintptr_t{id}); }

void DestroyDictionaryId(void* cookie) {
  const auto id = static_cast<uint32_t>(reinterpret_cast<uintptr_t>(cookie));
  delete static_cast<Dictionary*>(HandleTable::Global().Remove(id, HandleType::kDictionary));
}

Dictionary* DictionaryOf(uint32_t id) {
  return id ? HandleTable::Global().Get<Dictionary>(id, HandleType::kDictionary) : nullptr;
}

// 515: a new empty dictionary; pushes its id (0 when none can be made). The
// script task keeps it, so a dictionary the script forgets goes with the task.
int32_t NativeNewDictionary(qnScriptVm*, void* host, const uint32_t*, uint32_t* result) {
  auto* dictionary = new Dictionary();
  const uint32_t id = HandleTable::Global().Add(HandleType::kDictionary, dictionary);
  if (!id) {
    delete dictionary;
    return PushResult(result, 0);
  }
  ScriptHost(host)->HoldImage(DictionaryCookie(id), DestroyDictionaryId);
  return PushResult(result, static_cast<int32_t>(id));
}

// 516 (dictionary): destroys it.
int32_t NativeDestroyDictionary(qnScriptVm*, void* host, const uint32_t* args, uint32_t*) {
  if (!DictionaryOf(args[0])) return kScriptContinue;
  if (!ScriptHost(host)->ReleaseHeldImage(DictionaryCookie(args[0]))) DestroyDictionaryId(DictionaryCookie(args[0]));
  return kScriptContinue;
}

// 517 (dictionary, key, value): adds the key; a key already there keeps its value.
int32_t NativeDictionaryAdd(qnScriptVm* vm, void*, const uint32_t* args, uint32_t*) {
  if (Dictionary* dictionary = DictionaryOf(args[0])) dictionary->emplace(ScriptTextCopy(vm, args[1]), Signed(args[2]));
  return kScriptContinue;
}

// 518 (dictionary, key): the key's value; -1 when absent.
int32_t NativeDictionaryFind(qnScriptVm* vm, void*, const uint32_t* args, uint32_t* result) {
  const Dictionary* dictionary = DictionaryOf(args[0]);
  if (!dictionary) return PushResult(result, -1);
  const auto it = dictionary->find(ScriptTextCopy(vm, args[1]));
  return PushResult(result, it == dictionary->end() ? -1 : it->second);
}

// 519 (destination, text, n): token n of the text split at blanks, a
// parenthesised group being one token; pushes 1 when it exists. The
// destination becomes the empty text first.
int32_t NativeNthToken(qnScriptVm* vm, void*, const uint32_t* args, uint32_t* result) {
  WriteScriptTextCut(vm, args[0], "");
  const std::string source = ScriptTextCopy(vm, args[1]);
  const int32_t n = Signed(args[2]);
  // Every token is at most the source's length and adds one NUL.
  std::string list(2 * source.size() + 4, '\0');
  if (n < 0 || !SplitTokensKeepParens(list.data(), list.size(), source.c_str(), " ")) return PushResult(result, 0);
  const char* token = GetNthToken(list.c_str(), n);
  if (!token) return PushResult(result, 0);
  WriteScriptTextCut(vm, args[0], token);
  return PushResult(result, 1);
}

// 540 (text, n): the byte offset of word n, only spaces counting as blanks:
// n times, pass a word (reaching the end there gives -1) and the blanks
// after it.
int32_t NativeWordOffset(qnScriptVm* vm, void*, const uint32_t* args, uint32_t* result) {
  const int32_t n = Signed(args[1]);
  if (n <= 0) return PushResult(result, 0);
  const std::string_view text = vm->ReadText(args[0]);
  size_t at = 0;
  for (int32_t word = 0; word < n; ++word) {
    while (at < text.size() && text[at] != ' ') at += CharLengthAt(text, at);
    if (at >= text.size()) return PushResult(result, -1);
    while (at < text.size() && text[at] == ' ') ++at;
  }
  return PushResult(result, static_cast<int32_t>(at));
}

}  // namespace

void RegisterDictionaryNatives(qnScriptNative* table) {
  table[515] = NativeNewDictionary;
  table[516] = NativeDestroyDictionary;
  table[517] = NativeDictionaryAdd;
  table[518] = NativeDictionaryFind;
  table[519] = NativeNthToken;
  table[540] = NativeWordOffset;
}

}  // namespace qn
