// FormatText: expands the references in a script text. A reference is
// "%<conversion>[G|L|H<digits>]" and formats the datum at a data, local or
// host address. The conversion comes from script data, so it is never handed
// to printf as it stands: it is parsed into flags, width, precision and one
// conversion letter, and a canonical format is rebuilt from those. Anything
// that does not parse is copied literally.
//
// A text may name itself or other texts many times over, so nesting alone
// does not bound the work: every call has a budget of scanned bytes and of
// expanded references over all levels, and expansion stops once the output
// is full. Past the budget the rest of a text is copied as it stands.
#include <cstdio>
#include <cstring>

#include "core/util_text.h"
#include "script/script_vm.h"

namespace {

constexpr size_t kMaxFormatPart = 63;  // '%' up to '['
constexpr size_t kMaxResult = 511;     // one formatted datum
constexpr size_t kMaxNested = 1023;    // one nested text expansion
constexpr int kMaxDepth = 4;           // nested texts deeper than this are copied as they are
constexpr int kMaxFieldDigits = 511;   // width and precision beyond the result size mean nothing
// Far above what any message or name uses; small enough that the worst text
// costs a fraction of a frame.
constexpr uint32_t kMaxReferences = 128;
constexpr uint32_t kMaxScannedBytes = 32768;

// Output bounded by its capacity; always NUL-terminated.
struct FormatSink {
  char* out;
  size_t capacity;
  size_t length = 0;

  void Append(const char* s, size_t n) {
    if (capacity == 0) return;
    const size_t room = capacity - 1 - length;
    if (n > room) n = room;
    std::memcpy(out + length, s, n);
    length += n;
    out[length] = 0;
  }
  void Append(char c) { Append(&c, 1); }
  bool Full() const { return capacity == 0 || length + 1 >= capacity; }
};

// The work left for one FormatText call, shared by every nesting level.
struct Budget {
  uint32_t references = kMaxReferences;
  uint32_t scanned = kMaxScannedBytes;
};

enum class Conversion { kInteger, kUnsigned, kFloat, kText };

// A parsed reference: canonical printf format, literal text that followed the
// conversion before '[', and the script address it names.
struct Reference {
  char format[24];
  Conversion kind;
  std::string_view tail;
  uint32_t address;
  size_t end;  // index just past ']'
};

size_t ReadNumber(std::string_view text, size_t i, int* value) {
  int v = 0;
  while (i < text.size() && text[i] >= '0' && text[i] <= '9') {
    v = v * 10 + (text[i] - '0');
    if (v > kMaxFieldDigits) v = kMaxFieldDigits;
    ++i;
  }
  *value = v;
  return i;
}

// Parses the reference that starts with the '%' at text[start].
bool ParseReference(std::string_view text, size_t start, uint32_t arg_base, Reference* ref) {
  // Only the format part's length is searched: a long text of lone '%' signs
  // must not be scanned to its end once per sign.
  const size_t open = text.substr(0, start + 1 + kMaxFormatPart).find('[', start + 1);
  if (open == std::string_view::npos) return false;

  size_t i = start + 1;
  char flags[8];
  size_t nflags = 0;
  while (i < open && std::strchr("-+ #0", text[i]) && text[i]) {
    if (nflags < sizeof flags - 1 && !std::memchr(flags, text[i], nflags)) flags[nflags++] = text[i];
    ++i;
  }
  flags[nflags] = 0;
  int width = -1, precision = -1;
  if (i < open && text[i] >= '0' && text[i] <= '9') i = ReadNumber(text, i, &width);
  if (i < open && text[i] == '.') i = ReadNumber(text, i + 1, &precision);
  // Length modifiers say nothing for a 32-bit datum: dropped.
  if (text.compare(i, 3, "I64") == 0) {
    i += 3;
  } else {
    while (i < open && (text[i] == 'h' || text[i] == 'l')) ++i;
  }
  if (i >= open) return false;
  char conversion = text[i++];
  switch (conversion) {
    case 'd':
    case 'i':
    case 'c': ref->kind = Conversion::kInteger; break;
    case 'o':
    case 'u':
    case 'x':
    case 'X': ref->kind = Conversion::kUnsigned; break;
    case 'F': conversion = 'f'; [[fallthrough]];
    case 'f':
    case 'e':
    case 'E':
    case 'g':
    case 'G':
    case 'a':
    case 'A': ref->kind = Conversion::kFloat; break;
    case 'S': conversion = 's'; [[fallthrough]];
    case 's': ref->kind = Conversion::kText; break;
    default: return false;
  }
  ref->tail = text.substr(i, open - i);
  if (ref->tail.find('%') != std::string_view::npos) return false;

  size_t j = open + 1;
  if (j >= text.size()) return false;
  const char kind = text[j++];
  if (kind != 'G' && kind != 'L' && kind != 'H') return false;
  uint32_t n = 0;
  while (j < text.size() && text[j] >= '0' && text[j] <= '9') n = n * 10 + static_cast<uint32_t>(text[j++] - '0');
  if (j >= text.size() || text[j] != ']') return false;
  ref->end = j + 1;
  ref->address = kind == 'G' ? n : kind == 'L' ? arg_base + n : (n | qn::kScriptHostBit);

  char* f = ref->format;
  *f++ = '%';
  for (size_t k = 0; k < nflags; ++k) *f++ = flags[k];
  if (width >= 0) f += std::snprintf(f, 5, "%d", width);
  if (precision >= 0) f += std::snprintf(f, 6, ".%d", precision);
  *f++ = conversion;
  *f = 0;
  return true;
}

void Expand(const qnScriptVm& vm, std::string_view text, FormatSink& sink, int depth, Budget& budget);

void FormatReference(const qnScriptVm& vm, const Reference& ref, FormatSink& sink, int depth, Budget& budget) {
  char result[kMaxResult + 1];
  int n = 0;
  switch (ref.kind) {
    case Conversion::kText: {
      char nested[kMaxNested + 1];
      FormatSink inner{nested, sizeof nested};
      nested[0] = 0;
      std::string_view text = vm.ReadText(ref.address);
      // A text that refers to itself must not recurse without end.
      if (depth + 1 < kMaxDepth) {
        Expand(vm, text, inner, depth + 1, budget);
      } else {
        inner.Append(text.data(), text.size());
      }
      n = std::snprintf(result, sizeof result, ref.format, nested);
      break;
    }
    case Conversion::kFloat: {
      float value = 0.0f;
      vm.ReadRange(ref.address, &value, 4);
      n = std::snprintf(result, sizeof result, ref.format, static_cast<double>(value));
      break;
    }
    case Conversion::kInteger: {
      int32_t value = 0;
      vm.ReadRange(ref.address, &value, 4);
      n = std::snprintf(result, sizeof result, ref.format, value);
      break;
    }
    case Conversion::kUnsigned: {
      uint32_t value = 0;
      vm.ReadRange(ref.address, &value, 4);
      n = std::snprintf(result, sizeof result, ref.format, value);
      break;
    }
  }
  if (n > 0) sink.Append(result, std::strlen(result));  // a %c of 0 ends the result, as in a C string
  sink.Append(ref.tail.data(), ref.tail.size());
}

void Expand(const qnScriptVm& vm, std::string_view text, FormatSink& sink, int depth, Budget& budget) {
  size_t i = 0;
  while (i < text.size() && !sink.Full()) {
    if (budget.scanned == 0) {
      sink.Append(text.data() + i, text.size() - i);
      return;
    }
    --budget.scanned;
    const char c = text[i];
    // The view may end without a NUL: the trail byte is looked at only when it is inside.
    if (i + 1 < text.size() && qn::IsDoubleByteChar(text.data() + i)) {
      sink.Append(text.data() + i, 2);
      i += 2;
      continue;
    }
    if (c != '%') {
      sink.Append(text[i++]);
      continue;
    }
    if (i + 1 < text.size() && text[i + 1] == '%') {
      sink.Append('%');
      i += 2;
      continue;
    }
    Reference ref;
    if (budget.references == 0 || !ParseReference(text, i, vm.arg_base(), &ref)) {
      sink.Append('%');
      ++i;
      continue;
    }
    --budget.references;
    FormatReference(vm, ref, sink, depth, budget);
    i = ref.end;
  }
}

}  // namespace

size_t qnScriptVm::FormatText(std::string_view text, char* out, size_t capacity) const {
  if (!out || capacity == 0) return 0;
  out[0] = 0;
  FormatSink sink{out, capacity};
  Budget budget;
  if (text.data()) Expand(*this, text, sink, 0, budget);
  return sink.length;
}
