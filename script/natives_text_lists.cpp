// List natives of the run-time library (38, 39, 41-45): copying up to a
// separator, splitting a text into a list (texts one after another, each
// ended by its NUL, the list ended by an empty text), picking items and
// replacing. Lists in script memory are walked inside their space only.
#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "core/util_text.h"
#include "script/natives_common.h"
#include "script/natives_texts_support.h"
#include "script/script_native_table.h"

namespace qn {
namespace {

// The characters of a separator text as codes; a backslash followed by the
// letter t stands for a TAB.
std::vector<uint32_t> SeparatorSet(std::string_view separators) {
  std::vector<uint32_t> set;
  for (size_t i = 0; i < separators.size();) {
    if (separators[i] == '\\' && i + 1 < separators.size() && separators[i + 1] == 't') {
      set.push_back('\t');
      i += 2;
      continue;
    }
    const size_t n = CharLengthAt(separators, i);
    set.push_back(n == 2 ? GetCharCode(separators.data() + i) : static_cast<unsigned char>(separators[i]));
    i += n;
  }
  return set;
}

// 38 / 39 (destination, source, separators, size): the source (39: its
// expansion) up to its first separator, at most size - 2 bytes; pushes the
// bytes copied. A size below 2 leaves no room even for the end: nothing.
int32_t CopyUpToSeparator(qnScriptVm* vm, const uint32_t* args, std::string_view source, uint32_t* result) {
  const int64_t size = Signed(args[3]);
  if (size < 2) return PushResult(result, 0);
  const std::vector<uint32_t> set = SeparatorSet(ScriptTextCopy(vm, args[2]));
  size_t n = 0;
  while (n < source.size()) {
    const size_t step = CharLengthAt(source, n);
    const uint32_t code = step == 2 ? GetCharCode(source.data() + n) : static_cast<unsigned char>(source[n]);
    if (std::find(set.begin(), set.end(), code) != set.end()) break;
    n += step;
  }
  const int64_t written = WriteScriptTextCut(vm, args[0], source.substr(0, n), static_cast<size_t>(size - 2));
  return PushResult(result, static_cast<int32_t>(written < 0 ? 0 : written));
}
int32_t NativeCopyUpToSeparator(qnScriptVm* vm, void*, const uint32_t* args, uint32_t* result) {
  return CopyUpToSeparator(vm, args, ScriptTextCopy(vm, args[1]), result);
}
int32_t NativeCopyExpandedUpToSeparator(qnScriptVm* vm, void*, const uint32_t* args, uint32_t* result) {
  const std::string source = ExpandIntoTextBuffer(vm, args[1]);
  return CopyUpToSeparator(vm, args, source, result);
}

// A list always ends with an empty text: two NULs after the last item.
void WriteList(qnScriptVm* vm, uint32_t address, std::string list) {
  while (list.size() < 2 || list[list.size() - 1] != 0 || list[list.size() - 2] != 0) list += '\0';
  WriteScriptList(vm, address, list);
}

// Splits with the shared splitters into a buffer that always fits: every
// token is at most the source's length and each adds one NUL.
std::string SplitSource(const std::string& source, const std::string& separators, bool keep_parens) {
  std::string list(2 * source.size() + 4, '\0');
  const int ok = keep_parens ? SplitTokensKeepParens(list.data(), list.size(), source.c_str(), separators.c_str())
                             : SplitTokens(source.c_str(), separators.c_str(), list.data(), list.size());
  if (!ok) return std::string(2, '\0');
  size_t end = 0;
  while (end < list.size() && list[end] != 0) end += std::strlen(list.data() + end) + 1;
  return list.substr(0, end + 1);
}

// 41 / 43 (destination, text, separators): the text split at separator
// characters into a list (43: a parenthesised group is one item).
int32_t NativeSplitText(qnScriptVm* vm, void*, const uint32_t* args, uint32_t*) {
  WriteList(vm, args[0], SplitSource(ScriptTextCopy(vm, args[1]), ScriptTextCopy(vm, args[2]), false));
  return kScriptContinue;
}
int32_t NativeSplitTextKeepParens(qnScriptVm* vm, void*, const uint32_t* args, uint32_t*) {
  WriteList(vm, args[0], SplitSource(ScriptTextCopy(vm, args[1]), ScriptTextCopy(vm, args[2]), true));
  return kScriptContinue;
}

// The items of the list at an address, walked inside its space; a list
// that runs to the end of its space ends there.
std::vector<std::string_view> ListItems(const qnScriptVm* vm, uint32_t address) {
  std::vector<std::string_view> items;
  const ScriptSpan span = vm->Resolve(address);
  if (!span.ptr) return items;
  const std::string_view bytes(reinterpret_cast<const char*>(span.ptr), span.size);
  size_t at = 0;
  while (at < bytes.size() && bytes[at] != 0) {
    size_t end = bytes.find('\0', at);
    if (end == std::string_view::npos) end = bytes.size();
    items.push_back(bytes.substr(at, end - at));
    at = end + 1;
  }
  return items;
}

// 42 (destination, list, index): copies item index; pushes 1 when it exists
// (an empty text is copied when it does not).
int32_t NativeListItem(qnScriptVm* vm, void*, const uint32_t* args, uint32_t* result) {
  const std::vector<std::string_view> items = ListItems(vm, args[1]);
  const int64_t index = Signed(args[2]);
  const bool exists = index >= 0 && index < static_cast<int64_t>(items.size());
  const std::string item = exists ? std::string(items[static_cast<size_t>(index)]) : std::string();
  WriteScriptTextCut(vm, args[0], item);
  return PushResult(result, exists ? 1 : 0);
}

// 44 (destination, list, first, last): the items from first to last (-1: to
// the end), each followed by one space.
int32_t NativeListItemRange(qnScriptVm* vm, void*, const uint32_t* args, uint32_t*) {
  const std::vector<std::string_view> items = ListItems(vm, args[1]);
  const int64_t first = Signed(args[2]);
  const int64_t last = Signed(args[3]);
  std::string text;
  for (size_t i = 0; i < items.size(); ++i) {
    const auto index = static_cast<int64_t>(i);
    if (index < first || (last != -1 && index > last)) continue;
    text.append(items[i]);
    text += ' ';
  }
  WriteScriptTextCut(vm, args[0], text);
  return kScriptContinue;
}

// 45 (destination, text, search, replacement): every occurrence of the search
// text (left to right, on character boundaries) replaced. The result is built
// only as far as the destination can hold it.
int32_t NativeReplaceText(qnScriptVm* vm, void*, const uint32_t* args, uint32_t*) {
  const ScriptSpan span = vm->Resolve(args[0]);
  if (!span.ptr) return kScriptContinue;
  const std::string source = ScriptTextCopy(vm, args[1]);
  const std::string search = ScriptTextCopy(vm, args[2]);
  const std::string replacement = ScriptTextCopy(vm, args[3]);
  const size_t room = span.size;
  std::string out;
  size_t at = 0;
  while (at < source.size() && out.size() < room) {
    const size_t hit = search.empty() ? std::string::npos : FindOnCharBoundary(source, search, at);
    if (hit == std::string::npos) {
      out.append(source, at, std::string::npos);
      break;
    }
    out.append(source, at, hit - at);
    out.append(replacement);
    at = hit + search.size();
  }
  WriteScriptTextCut(vm, args[0], out);
  return kScriptContinue;
}

}  // namespace

void RegisterTextListNatives(qnScriptNative* table) {
  table[38] = NativeCopyUpToSeparator;
  table[39] = NativeCopyExpandedUpToSeparator;
  table[41] = NativeSplitText;
  table[42] = NativeListItem;
  table[43] = NativeSplitTextKeepParens;
  table[44] = NativeListItemRange;
  table[45] = NativeReplaceText;
}

}  // namespace qn
