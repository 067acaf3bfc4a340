/*
 * Turns vertex program text into shader tokens, one line at a time. AssembleVertexShader removes
 * the comments, cuts the text at line breaks and hands the lines in order to a single Assembler,
 * which remembers between lines whether the version has been seen, how many instructions there
 * were and where it is for error texts. Tokens go straight into the caller's vector as a line is
 * parsed, so a line that fails may leave half an instruction there. For that reason the first
 * failure ends the work and empties both outputs.
 */
#include "platform/gfx/vs_assembler.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>

#include "platform/gfx/vs_tokens.h"
#include "platform/os/ascii_case.h"

namespace pf {

// The assembler's helpers, with the token names in reach (a named
// namespace, so the one-file build of the library sees them nowhere else).
namespace vs_text_assembly {

using namespace vs;

// Program texts come from game files; a text longer than this is not a
// vertex program of the versions we read (they hold at most 128 instructions).
constexpr size_t kMaxTextBytes = 1 << 20;
// Counts table instructions, nop included, but not the version line, def lines or blank lines. The
// 4096th passes and the next one fails, the same limit VsProgram::Decode sets.
constexpr size_t kMaxInstructions = 4096;

// The mnemonics; how many operands each takes is the token layout's
// (vs_tokens.h).
struct OpName {
  const char* name;
  uint32_t op;
};

// Names are in lower case because Line lowers its text before it searches here. "def" is absent
// since Line handles it before the search.
constexpr OpName kOps[] = {
    {"nop", Op::Nop},   {"mov", Op::Mov},   {"add", Op::Add},   {"sub", Op::Sub},   {"mad", Op::Mad},
    {"mul", Op::Mul},   {"rcp", Op::Rcp},   {"rsq", Op::Rsq},   {"dp3", Op::Dp3},   {"dp4", Op::Dp4},
    {"min", Op::Min},   {"max", Op::Max},   {"slt", Op::Slt},   {"sge", Op::Sge},   {"exp", Op::Exp},
    {"log", Op::Log},   {"lit", Op::Lit},   {"dst", Op::Dst},   {"frc", Op::Frc},   {"m4x4", Op::M4x4},
    {"m4x3", Op::M4x3}, {"m3x4", Op::M3x4}, {"m3x3", Op::M3x3}, {"m3x2", Op::M3x2}, {"expp", Op::Expp},
    {"logp", Op::Logp},
};

// The result is a view into the caller's characters, so it lives only as long as they do. The
// casts matter: isspace is undefined for a negative char.
std::string_view Trim(std::string_view s) {
  while (!s.empty() && std::isspace(static_cast<unsigned char>(s.front()))) s.remove_prefix(1);
  while (!s.empty() && std::isspace(static_cast<unsigned char>(s.back()))) s.remove_suffix(1);
  return s;
}

// Digits only, no sign; false when empty or too large.
bool ParseIndex(std::string_view s, uint32_t* out) {
  // Six digits give at most 999999, so the sum below cannot overflow. Leading zeros count towards
  // the six.
  if (s.empty() || s.size() > 6) return false;
  uint32_t v = 0;
  for (char c : s) {
    if (c < '0' || c > '9') return false;
    v = v * 10 + static_cast<uint32_t>(c - '0');
  }
  *out = v;
  return true;
}

// Removes comments (";" and "//" to the end of the line, "/* */" anywhere),
// keeping line breaks so errors can name lines.
std::string StripComments(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size();) {
    char c = text[i];
    // The line break itself is not consumed; the next pass copies it, which keeps the line count
    // right.
    if (c == ';' || (c == '/' && i + 1 < text.size() && text[i + 1] == '/')) {
      while (i < text.size() && text[i] != '\n') ++i;
    } else if (c == '/' && i + 1 < text.size() && text[i + 1] == '*') {
      i += 2;
      while (i + 1 < text.size() && !(text[i] == '*' && text[i + 1] == '/')) {
        if (text[i] == '\n') out.push_back('\n');
        ++i;
      }
      // A block comment that is never closed takes the rest of the text with it.
      i = i + 1 < text.size() ? i + 2 : text.size();
    } else {
      out.push_back(c == '\0' ? ' ' : c);
      ++i;
    }
  }
  return out;
}

// One object serves one program, since the version flag and instruction count carry over from line
// to line.
class Assembler {
 public:
  bool Line(std::string_view line, std::vector<uint32_t>* tokens, std::vector<DefinedConstant>* defs) {
    line = Trim(line);
    if (line.empty()) return true;
    // The operand views below point into this copy, so it has to live until the line is done.
    // Error texts quote the lowered form.
    std::string low = LowerAsciiLetters(line);
    if (!have_version_) {
      // The first line that is not blank must be the version. A second version line falls through
      // to the instruction search and fails there as unknown.
      if (low == "vs.1.0" || low == "vs.1.1") {
        tokens->push_back(low == "vs.1.1" ? kVersion11 : kVersion10);
        have_version_ = true;
        return true;
      }
      return Fail("the program does not start with vs.1.0 or vs.1.1");
    }
    size_t sp = 0;
    while (sp < low.size() && !std::isspace(static_cast<unsigned char>(low[sp]))) ++sp;
    std::string name = low.substr(0, sp);
    std::vector<std::string_view> operands;
    std::string_view rest = Trim(std::string_view(low).substr(sp));
    if (!rest.empty()) {
      size_t start = 0;
      // Runs one step past the last character so that the final operand, which no comma follows,
      // is pushed too. A trailing comma yields an empty operand, so "mov r0, v0," counts three and
      // is refused.
      for (size_t i = 0; i <= rest.size(); ++i) {
        if (i == rest.size() || rest[i] == ',') {
          operands.push_back(Trim(rest.substr(start, i - start)));
          start = i + 1;
        }
      }
    }
    // Definitions leave before the instruction count and add no tokens.
    if (name == "def") return Def(operands, defs);
    const OpName* info = nullptr;
    for (const OpName& o : kOps)
      if (name == o.name) info = &o;
    if (!info) return Fail("unknown instruction '" + name + "'");
    if (++instructions_ > kMaxInstructions) return Fail("too many instructions");
    const int sources = SourceCount(info->op);
    // A negative count means no operand tokens at all, not even a destination.
    if (sources < 0) {
      if (!operands.empty()) return Fail("nop takes no operands");
      tokens->push_back(info->op);
      return true;
    }
    // The count covers sources only, so the destination adds one: mad has three sources and takes
    // four operands.
    if (operands.size() != static_cast<size_t>(sources) + 1)
      return Fail(name + " takes " + std::to_string(sources + 1) + " operands");
    uint32_t dst = 0;
    if (!Dest(operands[0], info->op, &dst)) return false;
    tokens->push_back(info->op);
    tokens->push_back(dst);
    for (int i = 0; i < sources; ++i) {
      uint32_t src = 0;
      if (!Source(operands[static_cast<size_t>(i) + 1], &src)) return false;
      // The second source of a matrix instruction names only its first row. An m4x4 may start at
      // kConstCount - 4 at the latest.
      if (IsMatrixOp(info->op) && i == 1) {
        const uint32_t type = RegTypeOf(src);
        if (type != Reg::Const && type != Reg::Temp)
          return Fail("the matrix of " + name + " must be constant or temporary registers");
        // Its rows follow the named register, all inside the file (the
        // decoder refuses a program whose matrix runs past it).
        const uint32_t limit = type == Reg::Const ? kConstCount : kTempCount;
        // With relative addressing the row is known only when the program runs, so the check is
        // left to the interpreter, which reads zeros outside the constants.
        if (!(src & kRelativeAddress) && (src & kRegNumMask) + static_cast<uint32_t>(MatrixRows(info->op)) > limit)
          return Fail("the matrix of " + name + " runs past the register file");
      }
      tokens->push_back(src);
    }
    return true;
  }

  bool HasVersion() const { return have_version_; }
  const std::string& Error() const { return error_; }
  // Must be called before Line, or errors name the previous line.
  void SetLine(int n) { line_ = n; }

 private:
  // Returns false so that a parsing step can record its reason and give up in one return
  // statement.
  bool Fail(const std::string& what) {
    error_ = "line " + std::to_string(line_) + ": " + what;
    return false;
  }
  // "'word' what": a word that is not what its place takes.
  bool FailWord(std::string_view word, std::string_view what) {
    std::string text = "'";
    text.append(word).append("' ").append(what);
    return Fail(text);
  }

  // The values are checked even when the caller passes no place for them, so a malformed def fails
  // the program either way.
  bool Def(const std::vector<std::string_view>& ops, std::vector<DefinedConstant>* defs) {
    if (ops.size() != 5 || ops[0].size() < 2 || ops[0][0] != 'c') return Fail("def takes a constant and four values");
    DefinedConstant d{};
    if (!ParseIndex(ops[0].substr(1), &d.reg) || d.reg >= kConstCount) return Fail("def names no constant register");
    for (int i = 0; i < 4; ++i) {
      // strtof needs a terminated string, which a view into the line is not.
      std::string v(ops[static_cast<size_t>(i) + 1]);
      char* end = nullptr;
      d.value[i] = std::strtof(v.c_str(), &end);
      // The number must use up the whole operand: "0.5f" stops at the f and is refused. The empty
      // test is needed because strtof leaves `end` on the terminator there, which would pass as 0.
      if (v.empty() || !end || *end != '\0') return Fail("def value '" + v + "' is not a number");
    }
    if (defs) defs->push_back(d);
    return true;
  }

  // A register name without modifiers: type and number, relative addressing
  // for constants.
  bool Register(std::string_view s, bool source, uint32_t* token) {
    // Three answers: 0 when the name does not have this form, 1 when it does and the token is
    // written, -1 when the form fits but the number is too large. Since -1 also counts as true,
    // the chains below stop at it and report the range instead of an unknown register.
    auto numbered = [&](std::string_view prefix, uint32_t type, uint32_t limit) -> int {
      if (s.substr(0, prefix.size()) != prefix) return 0;
      uint32_t n = 0;
      if (!ParseIndex(s.substr(prefix.size()), &n)) return 0;
      if (n >= limit) return -1;
      *token = ParamToken(type, n);
      return 1;
    };
    int r = 0;
    if (source) {
      if ((r = numbered("r", Reg::Temp, kTempCount)) || (r = numbered("v", Reg::Input, kInputCount))) {
        return r > 0 || Fail("register '" + std::string(s) + "' is outside the register file");
      }
      // "c[a0.x+4]" has nine characters; dropping "c[" and "]" leaves the six of "a0.x+4" for
      // ConstIndex.
      if (s.size() > 2 && s[0] == 'c' && s[1] == '[' && s.back() == ']')
        return ConstIndex(s.substr(2, s.size() - 3), token);
      if ((r = numbered("c", Reg::Const, kConstCount)))
        return r > 0 || Fail("constant '" + std::string(s) + "' is outside the constant file");
      return FailWord(s, "is not a source register");
    }
    if (s == "opos")
      *token = ParamToken(Reg::RastOut, RastOut::Position);
    else if (s == "ofog")
      *token = ParamToken(Reg::RastOut, RastOut::Fog);
    else if (s == "opts")
      *token = ParamToken(Reg::RastOut, RastOut::PointSize);
    else if (s == "a0")
      *token = ParamToken(Reg::Address, 0);
    else if ((r = numbered("r", Reg::Temp, kTempCount)) || (r = numbered("od", Reg::AttrOut, 2)) ||
             (r = numbered("ot", Reg::TexCrdOut, kTexCoordOutCount)))
      return r > 0 || Fail("register '" + std::string(s) + "' is outside the register file");
    else
      return FailWord(s, "is not a destination register");
    return true;
  }

  // Inside c[...]: "n", "a0.x", "a0.x + n", "n + a0.x".
  bool ConstIndex(std::string_view inner, uint32_t* token) {
    // With the spaces gone, "a0.x + 4" and "4 + a0.x" each have just one spelling to compare with.
    std::string compact;
    for (char c : inner)
      if (!std::isspace(static_cast<unsigned char>(c))) compact.push_back(c);
    std::string_view s = compact;
    bool relative = false;
    uint32_t offset = 0;
    if (s == "a0.x") {
      relative = true;
    } else if (s.substr(0, 5) == "a0.x+") {
      relative = true;
      // Only a plain number may follow the plus. A form such as "a0.x-1" reaches the last branch
      // and fails there, so negative offsets cannot be written.
      if (!ParseIndex(s.substr(5), &offset)) return Fail("bad constant offset '" + compact + "'");
    } else if (s.size() > 5 && s.substr(s.size() - 5) == "+a0.x") {
      relative = true;
      if (!ParseIndex(s.substr(0, s.size() - 5), &offset)) return Fail("bad constant offset '" + compact + "'");
    } else if (!ParseIndex(s, &offset)) {
      return Fail("bad constant index '" + compact + "'");
    }
    // The fixed part has to lie inside the constant file even when the address register is added
    // to it later.
    if (offset >= kConstCount)
      return Fail("constant index " + std::to_string(offset) + " is outside the constant file");
    *token = ParamToken(Reg::Const, offset) | (relative ? kRelativeAddress : 0u);
    return true;
  }

  bool Dest(std::string_view s, uint32_t op, uint32_t* token) {
    std::string_view reg = s, mask;
    // A destination has no brackets, so its first dot starts the mask. Colour letters are taken in
    // swizzles but not here.
    if (size_t dot = s.find('.'); dot != std::string_view::npos) {
      reg = s.substr(0, dot);
      mask = s.substr(dot + 1);
    }
    if (!Register(reg, false, token)) return false;
    uint32_t bits = 0;
    if (mask.empty()) {
      bits = 0xF;
    } else {
      // Components in order, each at most once.
      static constexpr char kNames[] = "xyzw";
      int last = -1;
      for (char c : mask) {
        int k = 0;
        while (k < 4 && kNames[k] != c) ++k;
        // `last` forces rising order: "xz" gives bits 1 and 4, so 5, while "zx" and "xx" are
        // refused.
        if (k == 4 || k <= last) return Fail("bad write mask '." + std::string(mask) + "'");
        bits |= 1u << k;
        last = k;
      }
    }
    if (RegTypeOf(*token) == Reg::Address) {
      // A bare a0 means all four components and is refused as well, because the mask must be
      // exactly x.
      if (op != Op::Mov || bits != 1) return Fail("a0 is written only by mov a0.x");
    }
    *token |= bits << kWriteMaskShift;
    return true;
  }

  bool Source(std::string_view s, uint32_t* token) {
    bool negate = false;
    if (!s.empty() && s[0] == '-') {
      negate = true;
      s = Trim(s.substr(1));
    }
    std::string_view reg = s, swz;
    // The swizzle follows the last '.' outside the brackets.
    size_t close = s.rfind(']');
    // The search starts at the closing bracket, so the dot of a0.x is not taken for a swizzle:
    // "c[a0.x+4].xyz" splits after the bracket.
    size_t dot = s.find('.', close == std::string_view::npos ? 0 : close);
    if (dot != std::string_view::npos) {
      reg = s.substr(0, dot);
      swz = s.substr(dot + 1);
    }
    if (!Register(reg, true, token)) return false;
    uint32_t sw = kSwizzleIdentity;
    if (!swz.empty()) {
      if (swz.size() > 4) return Fail("bad swizzle '." + std::string(swz) + "'");
      uint32_t comp[4];
      for (size_t i = 0; i < 4; ++i) {
        char c = swz[std::min(i, swz.size() - 1)];  // a short swizzle repeats its last component
        switch (c) {
          case 'x':
          case 'r': comp[i] = 0; break;
          case 'y':
          case 'g': comp[i] = 1; break;
          case 'z':
          case 'b': comp[i] = 2; break;
          case 'w':
          case 'a': comp[i] = 3; break;
          default: return Fail("bad swizzle '." + std::string(swz) + "'");
        }
      }
      // Two bits per component, x lowest. ".zy" becomes z, y, y, y: 2 + (1 << 2) + (1 << 4) + (1
      // << 6) = 86, before the shift into place.
      sw = (comp[0] | comp[1] << 2 | comp[2] << 4 | comp[3] << 6) << kSwizzleShift;
    }
    *token |= sw | (negate ? kSrcModNegate : 0u);
    return true;
  }

  bool have_version_ = false;
  int line_ = 0;
  size_t instructions_ = 0;
  std::string error_;
};

}  // namespace vs_text_assembly

// `tokens` is required; without it nothing is touched, not even `errors`. On success `errors` is
// emptied, so an old message does not linger.
HResult AssembleVertexShader(std::string_view text, std::vector<uint32_t>* tokens, std::string* errors,
                             std::vector<DefinedConstant>* defined_constants) {
  if (!tokens) return Hr::InvalidCall;
  tokens->clear();
  if (defined_constants) defined_constants->clear();
  auto fail = [&](const std::string& why) {
    tokens->clear();
    if (defined_constants) defined_constants->clear();
    if (errors) *errors = why;
    return Hr::InvalidCall;
  };
  if (text.size() > vs_text_assembly::kMaxTextBytes) return fail("the program text is too long");
  // Texts handed over with their terminating zero end there.
  if (size_t nul = text.find('\0'); nul != std::string_view::npos) text = text.substr(0, nul);
  std::string clean = vs_text_assembly::StripComments(text);
  vs_text_assembly::Assembler a;
  size_t start = 0;
  int line = 1;
  // The test is <= so that an empty text, or the piece after a final line break, still passes
  // through as a blank line.
  while (start <= clean.size()) {
    size_t end = clean.find('\n', start);
    if (end == std::string::npos) end = clean.size();
    a.SetLine(line++);
    if (!a.Line(std::string_view(clean).substr(start, end - start), tokens, defined_constants)) return fail(a.Error());
    start = end + 1;
  }
  if (!a.HasVersion()) return fail("the program has no version line");
  // Added only once every line has passed, so a finished stream is the only one to carry the end
  // token.
  tokens->push_back(vs::kEndToken);
  if (errors) errors->clear();
  return Hr::Ok;
}

}  // namespace pf
