/*
 * Scans zero-terminated Shift-JIS text by character to change case, search, replace and split it,
 * and converts it to and from UTF-16. IsDoubleByteChar decides where a character ends, and
 * CharLength turns that into the step the scans take. Replacing and splitting write through
 * BoundedWriter, whose overflow flag is checked once after the last piece. Both splitters share
 * SplitInto, and GetNthToken walks the list it leaves. The conversions build their result in a
 * string and copy it out only when it fits.
 */
#include "core/util_text.h"

#include <cstring>
#include <string>

#include "platform/os/fs_path.h"
#include "platform/os/text_codec.h"

namespace qn {
namespace {

// Zero is not a trail byte, so a lead byte just before the terminator counts as a single character
// and no scan steps over the end.
bool IsTrailByte(unsigned char c) { return (c >= 0x40 && c <= 0x7E) || (c >= 0x80 && c <= 0xFC); }

// strchr also matches the terminator of the separator list, so zero has to be ruled out first.
bool IsSeparator(char c, const char* separators) { return c != '\0' && std::strchr(separators, c) != nullptr; }

// Appends bytes to a caller's buffer, remembering when they did not fit.
class BoundedWriter {
 public:
  BoundedWriter(char* destination, size_t capacity) : out_(destination), capacity_(capacity) {}
  void Put(const char* bytes, size_t n) {
    // Compares by subtraction so that the sum cannot wrap: with capacity 8 and 6 bytes used, 3
    // more fail because 6 > 5. A later, shorter piece may still be copied, so the bytes count only
    // while ok() holds.
    if (n > capacity_ || used_ > capacity_ - n) {
      overflow_ = true;
      return;
    }
    std::memcpy(out_ + used_, bytes, n);
    used_ += n;
  }
  void Put(char c) { Put(&c, 1); }
  bool ok() const { return !overflow_; }
  size_t used() const { return used_; }

 private:
  char* out_;
  size_t capacity_;
  size_t used_ = 0;
  bool overflow_ = false;
};

// Copies a '(' group to its matching ')' (or to the end of the text when it
// is never closed); returns the bytes taken from `source`.
size_t CopyParenGroup(BoundedWriter& out, const char* source) {
  // Expects source to start with '('; for "(a(b))c" the depth goes 1, 2, 1, 0 and 6 bytes are
  // taken.
  size_t i = 0;
  int depth = 0;
  while (source[i] != '\0') {
    size_t n = CharLength(source + i);
    if (n == 1 && source[i] == '(') ++depth;
    if (n == 1 && source[i] == ')') --depth;
    out.Put(source + i, n);
    i += n;
    if (depth == 0) break;
  }
  return i;
}

// With ',' as separator, "a,,b" becomes a, 0, b, 0, 0; with keep_parens, "f(x,y)z" gives the
// tokens f, (x,y) and z.
int SplitInto(char* destination, size_t capacity, const char* source, const char* separators, bool keep_parens) {
  if (!source || !separators || !destination) return 0;
  BoundedWriter out(destination, capacity);
  bool in_token = false;
  for (size_t i = 0; source[i] != '\0';) {
    size_t n = CharLength(source + i);
    if (keep_parens && n == 1 && source[i] == '(') {
      if (in_token) out.Put('\0');
      i += CopyParenGroup(out, source + i);
      out.Put('\0');
      in_token = false;
      continue;
    }
    if (n == 1 && IsSeparator(source[i], separators)) {
      if (in_token) out.Put('\0');
      in_token = false;
    } else {
      out.Put(source + i, n);
      in_token = true;
    }
    i += n;
  }
  if (in_token) out.Put('\0');
  out.Put('\0');
  if (!out.ok()) {
    if (capacity >= 2) destination[0] = destination[1] = '\0';
    return 0;
  }
  return 1;
}

int ChangeCase(char* text, char from, char to) {
  if (!text) return 0;
  size_t i = 0;
  while (text[i] != '\0') {
    size_t n = CharLength(text + i);
    // Needs n == 1 because trail bytes can equal letters: in 0x83 0x41 the second byte is 'A' and
    // must stay.
    if (n == 1 && text[i] >= from && text[i] <= from + 25) text[i] = static_cast<char>(text[i] - from + to);
    i += n;
  }
  return static_cast<int>(i);
}

}  // namespace

int IsDoubleByteChar(const char* text) {
  if (!text) return 0;
  const auto* bytes = reinterpret_cast<const unsigned char*>(text);
  return pf::IsSjisLeadByte(bytes[0]) && IsTrailByte(bytes[1]) ? 1 : 0;
}

size_t CharLength(const char* text) {
  if (!text || text[0] == '\0') return 0;
  return IsDoubleByteChar(text) ? 2 : 1;
}

uint32_t GetCharCode(const char* text) {
  if (!text) return 0;
  const auto* bytes = reinterpret_cast<const unsigned char*>(text);
  return IsDoubleByteChar(text) ? (uint32_t{bytes[0]} << 8 | bytes[1]) : bytes[0];
}

int StrToLowerSjis(char* text) { return ChangeCase(text, 'A', 'a'); }
int StrToUpperSjis(char* text) { return ChangeCase(text, 'a', 'A'); }

uint32_t MakeFourCharCode(const char* text) {
  uint32_t code = 0;
  if (!text) return 0;
  // The unsigned cast keeps bytes from 0x80 up from sign-extending into the higher positions; "AB"
  // gives 0x4241.
  for (int i = 0; i < 4 && text[i] != '\0'; ++i) code |= uint32_t{static_cast<unsigned char>(text[i])} << (8 * i);
  return code;
}

int CompareText(const char* a, const char* b) {
  if (!a || !b) return 0;
  // Counting a's terminator makes a longer or shorter b differ inside the loop, before either text
  // is read past its end: "ab" against "abc" gives 0 - 99 = -99.
  size_t n = std::strlen(a) + 1;
  for (size_t i = 0; i < n; ++i) {
    if (a[i] != b[i]) return static_cast<signed char>(a[i]) - static_cast<signed char>(b[i]);
  }
  return 0;
}

int CompareBytes(const void* a, const void* b, size_t n) {
  const auto* x = static_cast<const unsigned char*>(a);
  const auto* y = static_cast<const unsigned char*>(b);
  for (size_t i = 0; i < n; ++i) {
    if (x[i] != y[i]) return x[i] - y[i];
  }
  return 0;
}

int FindText(const char* needle, const char* text) {
  if (!needle || !text) return -1;
  size_t needle_length = std::strlen(needle);
  for (size_t i = 0;; i += CharLength(text + i)) {
    if (std::strncmp(text + i, needle, needle_length) == 0) return static_cast<int>(i);
    if (text[i] == '\0') return -1;
  }
}

int ReplaceAllText(char* destination, size_t capacity, const char* source, const char* search,
                   const char* replacement) {
  if (!destination || !source || !search || !replacement) return -1;
  BoundedWriter out(destination, capacity);
  size_t search_length = std::strlen(search);
  size_t replacement_length = std::strlen(replacement);
  for (size_t i = 0; source[i] != '\0';) {
    // An empty search would match everywhere without advancing i, so the length is tested first.
    // Replacing "aa" by "b" in "aaa" gives "ba".
    if (search_length > 0 && std::strncmp(source + i, search, search_length) == 0) {
      out.Put(replacement, replacement_length);
      i += search_length;
    } else {
      size_t n = CharLength(source + i);
      out.Put(source + i, n);
      i += n;
    }
  }
  out.Put('\0');
  if (!out.ok()) {
    if (capacity > 0) destination[0] = '\0';
    return -1;
  }
  return static_cast<int>(out.used() - 1);
}

int SplitTokens(const char* source, const char* separators, char* destination, size_t capacity) {
  return SplitInto(destination, capacity, source, separators, false);
}

int SplitTokensKeepParens(char* destination, size_t capacity, const char* source, const char* separators) {
  return SplitInto(destination, capacity, source, separators, true);
}

const char* GetNthToken(const char* list, int n) {
  if (!list || n < 0) return nullptr;
  for (int i = 0; i < n; ++i) {
    // Stops at the extra zero that ends the list, since a further hop would leave it.
    if (*list == '\0') return nullptr;
    list += std::strlen(list) + 1;
  }
  return *list == '\0' ? nullptr : list;
}

const char* FindFirstSlash(const char* text) {
  // '/' (0x2F) is below every trail byte, so a byte scan cannot be fooled.
  return text ? std::strchr(text, '/') : nullptr;
}

const char* ReadTextLine(const char* text, char* line, size_t capacity) {
  if (!text || !line || capacity == 0) return nullptr;
  line[0] = '\0';
  if (*text == '\0') return nullptr;
  size_t length = std::strcspn(text, "\n");
  const char* next = text + length + (text[length] == '\n' ? 1 : 0);
  // next is already fixed, so dropping the CR shortens only the copy: "ab\r\ncd" has length 3,
  // next at 4, and copies 2 bytes. A CR without LF stays in the line.
  if (length > 0 && text[length - 1] == '\r' && text[length] == '\n') --length;
  if (length >= capacity) return nullptr;
  std::memcpy(line, text, length);
  line[length] = '\0';
  return next;
}

int AnsiToWide(char16_t* destination, const char* text) {
  constexpr size_t kWideCapacity = 256;
  std::u16string wide;
  // No capacity is passed in, so the caller's buffer must have room for the result; 256 units are
  // always enough.
  if (!destination || !text || !pf::SjisToUtf16(text, wide) || wide.size() + 1 > kWideCapacity) return 0;
  std::memcpy(destination, wide.data(), wide.size() * sizeof(char16_t));
  destination[wide.size()] = u'\0';
  return static_cast<int>(wide.size() + 1);
}

int WideToAnsi(size_t destination_size, const char16_t* wide, char* destination) {
  if (!wide || !destination) return 0;
  std::string sjis;
  if (!pf::Utf16ToSjis(std::u16string_view(wide), sjis) || sjis.size() + 1 > destination_size) return 0;
  std::memcpy(destination, sjis.data(), sjis.size());
  destination[sjis.size()] = '\0';
  return static_cast<int>(sjis.size() + 1);
}

}  // namespace qn
