// Text natives of the run-time library (13-26, 37, 40, 46-49, 392): copying,
// appending, measuring, comparing, cutting and converting the Shift-JIS
// texts that live in script memory. Every text written goes through the
// machine's checked memory and is cut to the destination's space on a
// character boundary; what a script sized correctly is written unchanged.
#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "core/util_number.h"
#include "core/util_text.h"
#include "graphics/text_layout.h"
#include "script/natives_common.h"
#include "script/natives_texts_support.h"
#include "script/script_float.h"
#include "script/script_native_table.h"

namespace qn {
namespace {

// 13 / 14 (destination, text): copies the text (14: its expansion); pushes
// the destination's address.
int32_t NativeCopyText(qnScriptVm* vm, void*, const uint32_t* args, uint32_t* result) {
  WriteScriptTextCut(vm, args[0], ScriptTextCopy(vm, args[1]));
  *result = args[0];
  return kScriptPushContinue;
}
int32_t NativeCopyExpandedText(qnScriptVm* vm, void*, const uint32_t* args, uint32_t* result) {
  WriteScriptTextCut(vm, args[0], ExpandIntoTextBuffer(vm, args[1]));
  *result = args[0];
  return kScriptPushContinue;
}

// Appends behind the destination's text, inside the destination's space (a
// destination without a NUL in its space is full: nothing is appended).
void AppendText(qnScriptVm* vm, uint32_t destination, std::string_view text) {
  const ScriptSpan span = vm->Resolve(destination);
  const std::string_view current = vm->ReadText(destination);
  if (!span.ptr || current.size() >= span.size) return;
  WriteScriptTextCut(vm, destination + static_cast<uint32_t>(current.size()), text);
}

// 15 / 16 (destination, text): appends the text (16: its expansion).
int32_t NativeAppendText(qnScriptVm* vm, void*, const uint32_t* args, uint32_t* result) {
  AppendText(vm, args[0], ScriptTextCopy(vm, args[1]));
  *result = args[0];
  return kScriptPushContinue;
}
int32_t NativeAppendExpandedText(qnScriptVm* vm, void*, const uint32_t* args, uint32_t* result) {
  AppendText(vm, args[0], ExpandIntoTextBuffer(vm, args[1]));
  *result = args[0];
  return kScriptPushContinue;
}

// 17 / 18 (text): the length in bytes of the text / of its expansion.
int32_t NativeTextLength(qnScriptVm* vm, void*, const uint32_t* args, uint32_t* result) {
  return PushResult(result, static_cast<int32_t>(vm->ReadText(args[0]).size()));
}
int32_t NativeExpandedTextLength(qnScriptVm* vm, void*, const uint32_t* args, uint32_t* result) {
  return PushResult(result, static_cast<int32_t>(std::strlen(ExpandIntoTextBuffer(vm, args[0]))));
}

int CompareNoCase(std::string a, std::string b) {
  StrToLowerSjis(a.data());
  StrToLowerSjis(b.data());
  return CompareText(a.c_str(), b.c_str());
}

// 19 (A, B): B compared with A. 20 (A, B): the expansion of A with that of B.
int32_t NativeCompareText(qnScriptVm* vm, void*, const uint32_t* args, uint32_t* result) {
  return PushResult(result, CompareText(ScriptTextCopy(vm, args[1]).c_str(), ScriptTextCopy(vm, args[0]).c_str()));
}
int32_t NativeCompareExpandedText(qnScriptVm* vm, void*, const uint32_t* args, uint32_t* result) {
  const char* a = ExpandIntoTextBuffer(vm, args[0]);
  const char* b = ExpandIntoTextBuffer(vm, args[1], true);
  return PushResult(result, CompareText(a, b));
}
// 21 / 22: the same without regard to the case of ASCII letters.
int32_t NativeCompareTextNoCase(qnScriptVm* vm, void*, const uint32_t* args, uint32_t* result) {
  return PushResult(result, CompareNoCase(ScriptTextCopy(vm, args[1]), ScriptTextCopy(vm, args[0])));
}
int32_t NativeCompareExpandedTextNoCase(qnScriptVm* vm, void*, const uint32_t* args, uint32_t* result) {
  std::string a = ExpandIntoTextBuffer(vm, args[0]);
  return PushResult(result, CompareNoCase(std::move(a), ExpandIntoTextBuffer(vm, args[1], true)));
}

// Ends the text in place at `at` (inside its bytes) with two NULs.
void CutTextAt(qnScriptVm* vm, uint32_t address, size_t at) {
  const ScriptSpan span = vm->Resolve(address);
  if (!span.ptr || at >= span.size) return;
  span.ptr[at] = 0;
  if (at + 1 < span.size) span.ptr[at + 1] = 0;
}

// 23 (text, byte limit): cuts before the first character that would end at
// or past the limit; pushes the new length.
int32_t NativeCutTextBytes(qnScriptVm* vm, void*, const uint32_t* args, uint32_t* result) {
  const std::string_view text = vm->ReadText(args[0]);
  const int64_t limit = Signed(args[1]);
  size_t n = 0;
  while (n < text.size()) {
    const size_t step = CharLengthAt(text, n);
    if (static_cast<int64_t>(n + step) >= limit) {
      CutTextAt(vm, args[0], n);
      break;
    }
    n += step;
  }
  return PushResult(result, static_cast<int32_t>(n));
}

// 24 (text, count): keeps the first count characters; pushes the new length.
int32_t NativeCutTextChars(qnScriptVm* vm, void*, const uint32_t* args, uint32_t* result) {
  const std::string_view text = vm->ReadText(args[0]);
  const int64_t count = Signed(args[1]);
  size_t n = 0;
  for (int64_t kept = 0; n < text.size(); ++kept) {
    if (kept >= count) {
      CutTextAt(vm, args[0], n);
      break;
    }
    n += CharLengthAt(text, n);
  }
  return PushResult(result, static_cast<int32_t>(n));
}

// 25 (text): the integer the expansion begins with; 0 when it has none.
int32_t NativeParseInteger(qnScriptVm* vm, void*, const uint32_t* args, uint32_t* result) {
  int32_t value = 0;
  if (!ParseInteger(nullptr, ExpandIntoTextBuffer(vm, args[0]), &value)) value = 0;
  return PushResult(result, value);
}

// 26 (text): the expansion as a decimal floating-point number (0 when it is
// none; out-of-range values become infinities, never a fault).
int32_t NativeParseFloat(qnScriptVm* vm, void*, const uint32_t* args, uint32_t* result) {
  const float value = static_cast<float>(std::strtod(ExpandIntoTextBuffer(vm, args[0]), nullptr));
  *result = FloatBits(value);
  return kScriptPushContinue;
}

// 37 (destination, value, plus flag): decimal with a comma between groups of
// three digits, '-' for negatives and, with the flag, '+' for positives.
int32_t NativeGroupThousands(qnScriptVm* vm, void*, const uint32_t* args, uint32_t*) {
  const int64_t value = Signed(args[1]);
  // 64 bits: the magnitude of INT_MIN does not fit 32.
  char digits[24];
  std::snprintf(digits, sizeof digits, "%" PRId64, value < 0 ? -value : value);
  std::string text;
  if (value < 0) text += '-';
  if (value > 0 && args[2] != 0) text += '+';
  const size_t count = std::strlen(digits);
  for (size_t i = 0; i < count; ++i) {
    if (i > 0 && (count - i) % 3 == 0) text += ',';
    text += digits[i];
  }
  WriteScriptTextCut(vm, args[0], text);
  return kScriptContinue;
}

// 40 (text): 1 when the text starts with a double-byte character.
int32_t NativeIsDoubleByte(qnScriptVm* vm, void*, const uint32_t* args, uint32_t* result) {
  const std::string_view text = vm->ReadText(args[0]);
  return PushResult(result, text.size() >= 2 && IsDoubleByteChar(text.data()) ? 1 : 0);
}

// 46 (text, base): "n%" becomes the decimal text of base * n / 100, computed
// in floating point and truncated; any other text stays as it is.
int32_t NativeResolvePercent(qnScriptVm* vm, void*, const uint32_t* args, uint32_t*) {
  const std::string text = ScriptTextCopy(vm, args[0]);
  int32_t n = 0;
  if (text.empty() || text.back() != '%' || !ParseInteger(nullptr, text.c_str(), &n)) return kScriptContinue;
  const double value = static_cast<double>(Signed(args[1])) * n / 100.0;
  // Truncated as the machine converts floats: low 32 bits of the 64-bit value.
  const auto truncated =
      static_cast<int32_t>(static_cast<uint32_t>(static_cast<uint64_t>(static_cast<int64_t>(value))));
  WriteScriptTextCut(vm, args[0], std::to_string(truncated));
  return kScriptContinue;
}

int32_t CountChars(std::string_view text) {
  int32_t count = 0;
  for (size_t i = 0; i < text.size(); i += CharLengthAt(text, i)) ++count;
  return count;
}

// 47 / 48 (text): the number of characters of the text / of its expansion.
int32_t NativeCountChars(qnScriptVm* vm, void*, const uint32_t* args, uint32_t* result) {
  return PushResult(result, CountChars(vm->ReadText(args[0])));
}
int32_t NativeCountExpandedChars(qnScriptVm* vm, void*, const uint32_t* args, uint32_t* result) {
  return PushResult(result, CountChars(ExpandIntoTextBuffer(vm, args[0])));
}

// 49 (text, pattern): the byte offset of the first match on a character
// boundary; the text's length when there is none.
int32_t NativeFindText(qnScriptVm* vm, void*, const uint32_t* args, uint32_t* result) {
  const std::string_view text = vm->ReadText(args[0]);
  const std::string_view pattern = vm->ReadText(args[1]);
  const size_t at = FindOnCharBoundary(text, pattern.data() ? pattern : std::string_view());
  return PushResult(result, static_cast<int32_t>(at == std::string_view::npos ? text.size() : at));
}

// 392 (destination, marked-up text): the visible characters of the
// expansion, laid out as a message would be; pushes their length.
int32_t NativeMarkupToPlainText(qnScriptVm* vm, void*, const uint32_t* args, uint32_t* result) {
  if (!vm->ResolveAddress(args[0])) return PushResult(result, 0);
  const std::string source = ExpandIntoTextBuffer(vm, args[1]);
  qnTextLayout layout;
  layout.AppendText(source.c_str());
  layout.UpdateIfDirty();
  // The plain text is never longer than its source.
  std::string plain(source.size() + 1, '\0');
  layout.GetPlainText(plain.data(), plain.size());
  const int64_t written = WriteScriptTextCut(vm, args[0], plain.c_str());
  return PushResult(result, static_cast<int32_t>(written < 0 ? 0 : written));
}

}  // namespace

void RegisterTextNatives(qnScriptNative* table) {
  table[13] = NativeCopyText;
  table[14] = NativeCopyExpandedText;
  table[15] = NativeAppendText;
  table[16] = NativeAppendExpandedText;
  table[17] = NativeTextLength;
  table[18] = NativeExpandedTextLength;
  table[19] = NativeCompareText;
  table[20] = NativeCompareExpandedText;
  table[21] = NativeCompareTextNoCase;
  table[22] = NativeCompareExpandedTextNoCase;
  table[23] = NativeCutTextBytes;
  table[24] = NativeCutTextChars;
  table[25] = NativeParseInteger;
  table[26] = NativeParseFloat;
  table[37] = NativeGroupThousands;
  table[40] = NativeIsDoubleByte;
  table[46] = NativeResolvePercent;
  table[47] = NativeCountChars;
  table[48] = NativeCountExpandedChars;
  table[49] = NativeFindText;
  table[392] = NativeMarkupToPlainText;
}

}  // namespace qn
