/*
 * Builds script files from builder calls or from assembly text. Assemble reads the text line by
 * line and makes the same calls a caller could make directly, which gather code bytes, strings,
 * labels and header values. Nothing is resolved until output: Code fills in the label targets,
 * Image puts header, code, string table and texts together, and File compresses everything after
 * the header. The output methods work on copies, so the builder can be extended and asked again.
 */
#include "authoring/qns_assembler.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <map>
#include <sstream>

#include "core/zlib_buffer.h"
#include "script/script_file.h"

namespace qvrauthor {

// In the flag byte of an operand the low bits give the width: 1 byte, 2 word, 3 integer, 4 float.
// 0x10 marks a variable, 0x20 a signed value, 0x40 a pop and 0x50 a pop used as an address.
QnsOperand Imm(int32_t v) { return {0x03, v, {}}; }
QnsOperand SignedImm(int32_t v) { return {0x23, v, {}}; }
// The value field carries the bit pattern, not a rounded number: 1.0f is stored as 0x3F800000.
QnsOperand FloatImm(float f) {
  int32_t bits;
  std::memcpy(&bits, &f, 4);
  return {0x04, bits, {}};
}
QnsOperand Var(uint32_t address, int width, bool is_signed) {
  // A signed integer variable gets 0x10 | 3 | 0x20 = 0x33, and an unsigned byte variable 0x11.
  return {static_cast<uint8_t>(0x10 | width | (is_signed ? 0x20 : 0)), static_cast<int32_t>(address), {}};
}
QnsOperand IntVar(uint32_t address) { return Var(address, 3); }
QnsOperand SignedVar(uint32_t address) { return Var(address, 3, true); }
QnsOperand FloatVar(uint32_t address) { return Var(address, 4); }
QnsOperand ByteVar(uint32_t address, bool is_signed) { return Var(address, 1, is_signed); }
QnsOperand WordVar(uint32_t address, bool is_signed) { return Var(address, 2, is_signed); }
QnsOperand Pop(int width, bool is_signed) {
  return {static_cast<uint8_t>(0x40 | width | (is_signed ? 0x20 : 0)), 0, {}};
}
QnsOperand PopDeref(int width) { return {static_cast<uint8_t>(0x50 | width), 0, {}}; }
// An integer immediate whose 0 is a placeholder; Code overwrites it with the position of the
// label.
QnsOperand LabelRef(std::string name) { return {0x03, 0, std::move(name)}; }
QnsOperand Raw(uint8_t flag, int32_t value) { return {flag, value, {}}; }

namespace {

// Writing at the current end appends the word, which Op relies on; elsewhere it overwrites bytes
// in place.
void PutWord(std::vector<uint8_t>& out, size_t at, uint32_t v) {
  if (out.size() < at + 4) out.resize(at + 4);
  std::memcpy(out.data() + at, &v, 4);
}

// Base 0 lets the prefix choose the base: 0x10 is 16 and 010 is 8. The whole text must be used up,
// so 12a fails. The 64-bit result lets callers take 0xFFFFFFFF, which their cast to 32 bits turns
// into -1.
bool ParseInt(std::string_view s, int64_t* out) {
  if (s.empty()) return false;
  std::string text(s);
  char* end = nullptr;
  *out = std::strtoll(text.c_str(), &end, 0);
  return end && *end == 0;
}

// The width/sign suffix of a variable or pop operand: ".s", ".f", ".b", ...
bool ParseSuffix(std::string_view suffix, int* width, bool* is_signed) {
  // No suffix means the same as .i, an unsigned integer of width 3.
  static const std::map<std::string_view, std::pair<int, bool>> kSuffixes = {
      {"", {3, false}},   {".i", {3, false}}, {".s", {3, true}},  {".f", {4, false}},
      {".b", {1, false}}, {".sb", {1, true}}, {".w", {2, false}}, {".sw", {2, true}}};
  auto it = kSuffixes.find(suffix);
  if (it == kSuffixes.end()) return false;
  *width = it->second.first;
  *is_signed = it->second.second;
  return true;
}

// The prefixes are tried before the plain number. The token must not be empty, since its first
// character is read directly; Assemble ensures this by splitting at white space.
bool ParseOperand(std::string_view token, QnsOperand* op) {
  int64_t v;
  int width;
  bool is_signed;
  if (token.starts_with("@") && token.size() > 1) {
    *op = LabelRef(std::string(token.substr(1)));
    return true;
  }
  if (token.starts_with("s:")) {
    if (!ParseInt(token.substr(2), &v)) return false;
    *op = SignedImm(static_cast<int32_t>(v));
    return true;
  }
  if (token.starts_with("f:")) {
    std::string text(token.substr(2));
    char* end = nullptr;
    const float f = std::strtof(text.c_str(), &end);
    if (!end || *end) return false;
    *op = FloatImm(f);
    return true;
  }
  if (token.starts_with("raw:")) {
    // The search starts after the colon of the prefix, so raw:0x13:8 gives flag 0x13 and value 8.
    const size_t colon = token.find(':', 4);
    int64_t flag;
    if (colon == std::string_view::npos || !ParseInt(token.substr(4, colon - 4), &flag) ||
        !ParseInt(token.substr(colon + 1), &v)) {
      return false;
    }
    *op = Raw(static_cast<uint8_t>(flag), static_cast<int32_t>(v));
    return true;
  }
  if (token.starts_with("*pop")) {
    if (!ParseSuffix(token.substr(4), &width, &is_signed)) return false;
    *op = PopDeref(width);
    // PopDeref takes no sign, so it is added here: *pop.s becomes 0x53 | 0x20 = 0x73.
    if (is_signed) op->flag |= 0x20;
    return true;
  }
  if (token.starts_with("pop")) {
    if (!ParseSuffix(token.substr(3), &width, &is_signed)) return false;
    *op = Pop(width, is_signed);
    return true;
  }
  if (token[0] == 'G' || token[0] == 'H') {
    const size_t dot = token.find('.');
    // The number ends before the dot: G16.s splits into 16 and .s, while G16 has the empty suffix.
    const std::string_view number = token.substr(1, dot == std::string_view::npos ? token.npos : dot - 1);
    if (!ParseInt(number, &v) ||
        !ParseSuffix(dot == std::string_view::npos ? "" : token.substr(dot), &width, &is_signed)) {
      return false;
    }
    uint32_t address = static_cast<uint32_t>(v);
    if (token[0] == 'H') address = HostAddress(address);
    *op = Var(address, width, is_signed);
    return true;
  }
  if (!ParseInt(token, &v)) return false;
  *op = Imm(static_cast<int32_t>(v));
  return true;
}

// A quoted text with C escapes; `rest` starts at the opening quote.
bool ParseQuoted(std::string_view rest, std::string* out) {
  // Reading stops at the closing quote and ignores what follows; a text without one fails. An
  // unlisted escape yields the character itself, which covers the quote and the backslash.
  if (rest.size() < 2 || rest.front() != '"') return false;
  for (size_t i = 1; i < rest.size(); ++i) {
    char c = rest[i];
    if (c == '"') return true;
    if (c == '\\' && i + 1 < rest.size()) {
      c = rest[++i];
      if (c == 'n') {
        c = '\n';
      } else if (c == 't') {
        c = '\t';
      } else if (c == 'x' && i + 2 < rest.size()) {
        // Exactly two characters are taken after the x, so \x414 is the letter A followed by 4.
        c = static_cast<char>(std::strtol(std::string(rest.substr(i + 1, 2)).c_str(), nullptr, 16));
        i += 2;
      }
    }
    out->push_back(c);
  }
  return false;
}

}  // namespace

QnsBuilder& QnsBuilder::Globals(int32_t bytes) {
  globals_ = bytes;
  return *this;
}
QnsBuilder& QnsBuilder::Stack(int32_t bytes) {
  stack_ = bytes;
  return *this;
}
QnsBuilder& QnsBuilder::Version(uint16_t high, uint16_t low) {
  version_high_ = high;
  version_low_ = low;
  return *this;
}
QnsBuilder& QnsBuilder::String(int32_t data_offset, std::string text) {
  strings_.emplace_back(data_offset, std::move(text));
  return *this;
}

// An instruction is the opcode byte and then five bytes for each operand, the flag and a 32-bit
// value; two operands make 11 bytes.
QnsBuilder& QnsBuilder::Op(uint8_t opcode, std::vector<QnsOperand> operands) {
  code_.push_back(opcode);
  for (const QnsOperand& op : operands) {
    code_.push_back(op.flag);
    // The flag is already in, so the recorded position is that of the value word: 2 for the first
    // operand of an instruction at 0.
    if (!op.label.empty()) fixups_.push_back({code_.size(), op.label});
    PutWord(code_, code_.size(), static_cast<uint32_t>(op.value));
  }
  return *this;
}

// A label may come after the operands that name it, because names are looked up only in Code.
QnsBuilder& QnsBuilder::Label(const std::string& name) {
  labels_.emplace_back(name, Here());
  return *this;
}

QnsBuilder& QnsBuilder::RawCode(const std::vector<uint8_t>& bytes) {
  code_.insert(code_.end(), bytes.begin(), bytes.end());
  return *this;
}

QnsBuilder& QnsBuilder::OverrideHeaderWord(uint32_t offset, uint32_t value) {
  overrides_.emplace_back(offset, value);
  return *this;
}

std::vector<uint8_t> QnsBuilder::Code() const {
  std::vector<uint8_t> code = code_;
  for (const Fixup& f : fixups_) {
    uint32_t target = 0xFFFFFFFFu;  // an unknown label jumps out of the code
    // The search does not stop at a match, so the last definition of a repeated name wins.
    for (const auto& [name, at] : labels_) {
      if (name == f.label) target = at;
    }
    PutWord(code, f.at, target);
  }
  return code;
}

std::vector<uint8_t> QnsBuilder::Image() const {
  const uint32_t header_size = qn::kScriptHeaderSize;
  std::vector<uint8_t> code = Code();
  std::vector<uint8_t> image(header_size + code.size(), 0);
  std::copy(code.begin(), code.end(), image.begin() + header_size);
  while (image.size() % 4) image.push_back(0);
  // The table starts at a multiple of 4. The header's code length leaves out the padding, since it
  // is taken from the unpadded code.
  const uint32_t table = static_cast<uint32_t>(image.size());
  image.resize(table + sizeof(qnScriptStringInit) * strings_.size());
  for (size_t i = 0; i < strings_.size(); ++i) {
    // Text offsets count from the start of the table, so the first equals the size of the whole
    // table and each later one adds the previous text and its NUL.
    const qnScriptStringInit init{static_cast<int32_t>(image.size() - table), strings_[i].first};
    // The pointer is fetched anew in each round, because appending the texts can move the buffer.
    std::memcpy(image.data() + table + sizeof init * i, &init, sizeof init);
    image.insert(image.end(), strings_[i].second.begin(), strings_[i].second.end());
    image.push_back(0);
  }
  qnScriptFileHeader header{};
  // Four bytes are copied, the three letters and their NUL.
  std::memcpy(header.magic, "QNS", 4);
  header.version_high = version_high_;
  header.version_low = version_low_;
  header.code_offset = static_cast<int32_t>(header_size);
  header.code_length = static_cast<int32_t>(code.size());
  header.string_table_offset = static_cast<int32_t>(table);
  header.string_count = static_cast<int32_t>(strings_.size());
  header.global_size = globals_;
  header.stack_size = stack_;
  // This counts code, padding, table and texts, the same span that Pack compresses.
  header.unpacked_size = static_cast<int32_t>(image.size() - header_size);
  std::memcpy(image.data(), &header, sizeof header);
  // Overrides come after the header, so they replace its computed values; an offset past the end
  // makes the image longer.
  for (const auto& [offset, value] : overrides_) PutWord(image, offset, value);
  return image;
}

std::vector<uint8_t> QnsBuilder::File() const { return Pack(Image()); }

// The header stays uncompressed and unchanged, so overridden values reach the file as they are. An
// image shorter than a header is returned as it came.
std::vector<uint8_t> QnsBuilder::Pack(const std::vector<uint8_t>& image) {
  const uint32_t header_size = qn::kScriptHeaderSize;
  if (image.size() < header_size) return image;
  const uint64_t body = image.size() - header_size;
  std::vector<uint8_t> file(header_size + DeflateBound(body));
  std::memcpy(file.data(), image.data(), header_size);
  const int32_t packed = DeflateBuffer(file.data() + header_size, static_cast<uint32_t>(file.size() - header_size),
                                       image.data() + header_size, static_cast<uint32_t>(body));
  // A negative result means that compression failed, and only the header is kept.
  file.resize(packed < 0 ? header_size : header_size + static_cast<size_t>(packed));
  return file;
}

// Stops at the first bad line and reports its number, the reason and its text; what earlier lines
// added stays in the builder. A label that is never defined is no error here, as Code gives it a
// target outside the code.
bool QnsBuilder::Assemble(std::string_view source, std::string* error) {
  std::istringstream lines{std::string(source)};
  std::string line;
  int number = 0;
  auto fail = [&](const std::string& why) {
    if (error) *error = "line " + std::to_string(number) + ": " + why + ": " + line;
    return false;
  };
  while (std::getline(lines, line)) {
    ++number;
    std::string_view text = line;
    // Cut the comment, but not a ';' inside a quoted text.
    bool quoted = false;
    for (size_t i = 0; i < text.size(); ++i) {
      if (text[i] == '"' && (i == 0 || text[i - 1] != '\\')) quoted = !quoted;
      if (text[i] == ';' && !quoted) {
        text = text.substr(0, i);
        break;
      }
    }
    std::istringstream words{std::string(text)};
    std::string head;
    // Blank lines and lines with only a comment are skipped but still counted, so the reported
    // numbers match the source.
    if (!(words >> head)) continue;
    // A label has a line to itself; nothing after the colon word is read.
    if (head.back() == ':') {
      Label(head.substr(0, head.size() - 1));
      continue;
    }
    if (head == ".string") {
      int64_t offset;
      std::string where, value;
      words >> where;
      std::string rest;
      // The rest of the line is taken whole, since reading it word by word would lose the spacing
      // inside the text.
      std::getline(words, rest);
      const size_t quote = rest.find('"');
      if (!ParseInt(where, &offset) || quote == std::string::npos ||
          !ParseQuoted(std::string_view(rest).substr(quote), &value)) {
        return fail("bad .string");
      }
      String(static_cast<int32_t>(offset), value);
      continue;
    }
    std::vector<std::string> args;
    for (std::string w; words >> w;) args.push_back(w);
    std::vector<int64_t> numbers;
    if (head == ".globals" || head == ".stack" || head == ".version") {
      for (const std::string& a : args) {
        int64_t v;
        if (!ParseInt(a, &v)) return fail("bad number");
        numbers.push_back(v);
      }
      if (head == ".version" && numbers.size() == 2) {
        Version(static_cast<uint16_t>(numbers[0]), static_cast<uint16_t>(numbers[1]));
      } else if (head != ".version" && numbers.size() == 1) {
        (head == ".globals" ? globals_ : stack_) = static_cast<int32_t>(numbers[0]);
      } else {
        return fail("wrong argument count");
      }
      continue;
    }
    int opcode = -1;
    int expected = -1;
    size_t first = 0;
    // This form names the opcode by number, from 0 to 255, and skips the operand count check, so
    // it can write instructions the mnemonic table does not have.
    if (head == "op") {
      int64_t v;
      if (args.empty() || !ParseInt(args[0], &v) || v < 0 || v > 255) return fail("bad opcode");
      opcode = static_cast<int>(v);
      first = 1;
    } else {
      const qn::ScriptOpcodeInfo* row = qn::FindScriptMnemonic(head);
      if (!row) return fail("unknown mnemonic");
      opcode = row->number;
      expected = row->operand_count();
      if (static_cast<int>(args.size()) != expected) return fail("wrong operand count");
    }
    // All operands are parsed before Op runs, so a line with a bad one adds no bytes.
    std::vector<QnsOperand> operands;
    for (size_t i = first; i < args.size(); ++i) {
      QnsOperand op;
      if (!ParseOperand(args[i], &op)) return fail("bad operand '" + args[i] + "'");
      operands.push_back(op);
    }
    Op(static_cast<uint8_t>(opcode), operands);
  }
  return true;
}

}  // namespace qvrauthor
