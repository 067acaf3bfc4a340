/*
 * Turns effect text into an EffectDesc of parameters, passes and warnings. ParseEffect bounds the
 * text and runs a Parser, which pulls tokens one at a time from a Lexer and goes down from
 * techniques to passes to assignments. The text is read once from front to back, so a parameter
 * must be declared before a pass refers to it. Broken syntax fails the whole parse and leaves an
 * empty description, while a state or value that is not understood adds a warning and is left out.
 */
#include "platform/gfx/effect_parser.h"

#include <bit>
#include <cctype>
#include <cstdlib>

#include "platform/gfx/d3d_types.h"
#include "platform/gfx/effect_states.h"
#include "platform/os/ascii_case.h"

namespace pf {

// The parser's helpers (a named namespace, so the one-file build of the
// library sees them nowhere else).
namespace effect_text {

// Effect texts come from game files: anything longer is not one of ours.
constexpr size_t kMaxEffectTextBytes = 1 << 20;

// End is both the default and the mark for the end of the text. Numbers stay as text, since their
// meaning depends on the state they are given to; strings lose their quotes. line is where the
// token starts.
struct Token {
  enum Kind { End, Ident, Number, String, Punct, Block } kind = End;
  std::string text;  // Block: the text inside the braces; Ident: "asm" or "decl" for blocks
  std::string block_kind;
  size_t line = 1;
};

// Keywords, type names and true or false ignore case through this; parameter names do not, as they
// go through SameParameterName.
bool SameText(std::string_view a, const char* b) { return EqualIgnoringAsciiCase(a, b); }

// Keeps a view of the text and not a copy, so the text must outlive the lexer. line_ has to move
// with i_ past each newline, or the line numbers in messages drift.
class Lexer {
 public:
  explicit Lexer(std::string_view text) : t_(text) {}

  // False on an unterminated comment, string or block.
  bool Next(Token* out) {
    *out = Token{};
    if (!SkipSpace()) return Fail(out, "unterminated comment");
    out->line = line_;
    // The end of the text is no failure: the token was reset to End above.
    if (i_ >= t_.size()) return true;
    char c = t_[i_];
    if (std::isalpha(static_cast<unsigned char>(c)) || c == '_') {
      size_t s = i_;
      while (i_ < t_.size() && (std::isalnum(static_cast<unsigned char>(t_[i_])) || t_[i_] == '_')) ++i_;
      out->kind = Token::Ident;
      out->text = std::string(t_.substr(s, i_ - s));
      // asm { ... } and decl { ... } are taken whole, as text.
      if (SameText(out->text, "asm") || SameText(out->text, "decl")) {
        // Looking for the brace may skip spaces, comments and newlines. When there is none, the
        // word is an ordinary identifier and both values go back, so that the same newlines are
        // not counted twice.
        size_t save = i_, save_line = line_;
        if (SkipSpace() && i_ < t_.size() && t_[i_] == '{') return Block(out);
        i_ = save;
        line_ = save_line;
      }
      return true;
    }
    // A minus sign starts a number only when a digit or a dot follows; otherwise it becomes
    // punctuation.
    if (std::isdigit(static_cast<unsigned char>(c)) || c == '.' ||
        (c == '-' && i_ + 1 < t_.size() &&
         (std::isdigit(static_cast<unsigned char>(t_[i_ + 1])) || t_[i_ + 1] == '.'))) {
      size_t s = i_++;
      // Letters are taken too, which lets 0x1F and 1.5f through whole; ParseNumber judges the
      // spelling later. A sign is taken only right after an e, so 1e-5 is one token, while 0x1E-1
      // stops after 0x1E because E is a digit there.
      while (i_ < t_.size() && (std::isalnum(static_cast<unsigned char>(t_[i_])) || t_[i_] == '.' ||
                                ((t_[i_] == '-' || t_[i_] == '+') && (t_[i_ - 1] == 'e' || t_[i_ - 1] == 'E') &&
                                 !(t_[s] == '0' && s + 1 < t_.size() && (t_[s + 1] == 'x' || t_[s + 1] == 'X')))))
        ++i_;
      out->kind = Token::Number;
      out->text = std::string(t_.substr(s, i_ - s));
      return true;
    }
    if (c == '"') {
      // There are no escapes: the next quote ends the string, even after a backslash. A string may
      // span lines.
      size_t s = ++i_;
      while (i_ < t_.size() && t_[i_] != '"') {
        if (t_[i_] == '\n') ++line_;
        ++i_;
      }
      if (i_ >= t_.size()) return Fail(out, "unterminated string");
      out->kind = Token::String;
      out->text = std::string(t_.substr(s, i_ - s));
      ++i_;
      return true;
    }
    // Punctuation is one character per token, so a reference such as <name> arrives as three
    // tokens, the form Assignment looks for.
    out->kind = Token::Punct;
    out->text = std::string(1, c);
    ++i_;
    return true;
  }

  const std::string& Error() const { return error_; }

 private:
  bool Fail(Token* out, const char* why) {
    out->kind = Token::End;
    error_ = "line " + std::to_string(line_) + ": " + why;
    return false;
  }

  // False means a block comment that does not end. A line comment leaves its newline for the next
  // round, where it is counted; one that runs to the end of the text is fine.
  bool SkipSpace() {
    while (i_ < t_.size()) {
      char c = t_[i_];
      if (c == '\n') {
        ++line_;
        ++i_;
      } else if (std::isspace(static_cast<unsigned char>(c)) || c == '\0') {
        ++i_;
      } else if (c == '/' && i_ + 1 < t_.size() && t_[i_ + 1] == '/') {
        while (i_ < t_.size() && t_[i_] != '\n') ++i_;
      } else if (c == '/' && i_ + 1 < t_.size() && t_[i_ + 1] == '*') {
        size_t end = t_.find("*/", i_ + 2);
        if (end == std::string_view::npos) return false;
        for (size_t k = i_; k < end; ++k) line_ += t_[k] == '\n';
        i_ = end + 2;
      } else {
        break;
      }
    }
    return true;
  }

  // Entered with i_ on the opening brace, so depth is at least 1 before a closing brace can lower
  // it. For {a{b}c} it goes 1, 2, 1, 0 and the text is a{b}c. Quotes and comments inside are plain
  // characters here, and braces within them count.
  bool Block(Token* out) {
    out->block_kind = out->text;
    size_t depth = 0, s = i_ + 1;
    for (; i_ < t_.size(); ++i_) {
      if (t_[i_] == '\n') ++line_;
      if (t_[i_] == '{') ++depth;
      if (t_[i_] == '}' && --depth == 0) break;
    }
    if (i_ >= t_.size()) return Fail(out, "unterminated block");
    out->kind = Token::Block;
    out->text = std::string(t_.substr(s, i_ - s));
    ++i_;
    return true;
  }

  std::string_view t_;
  size_t i_ = 0;
  size_t line_ = 1;
  std::string error_;
};

struct ParamType {
  const char* name;
  EffectParameter::Type type;
};
constexpr ParamType kParamTypes[] = {
    {"dword", EffectParameter::Type::Dword},
    {"float", EffectParameter::Type::Float},
    {"vector", EffectParameter::Type::Vector},
    {"matrix", EffectParameter::Type::Matrix},
    {"texture", EffectParameter::Type::Texture},
    {"vertexshader", EffectParameter::Type::VertexShader},
    {"pixelshader", EffectParameter::Type::PixelShader},
    {"string", EffectParameter::Type::String},
    {"int", EffectParameter::Type::Int},
    {"bool", EffectParameter::Type::Bool},
};

// Gives the 32 bits a state or parameter stores, and false for a spelling or size that does not
// fit. With want_float, 1 becomes 0x3F800000; without it, 1.0 becomes 1 and -1 becomes 0xFFFFFFFF.
bool ParseNumber(const std::string& s, bool want_float, uint32_t* out) {
  if (s.empty()) return false;
  const char* p = s.c_str();
  char* end = nullptr;
  bool hex = s.size() > 2 && s[0] == '0' && (s[1] == 'x' || s[1] == 'X');
  // Hex is ruled out first, since the E in 0x1E is a digit and not an exponent.
  bool looks_float = !hex && s.find_first_of(".eE") != std::string::npos;
  if (want_float || looks_float) {
    float f = std::strtof(p, &end);
    if (*end == 'f' || *end == 'F') ++end;
    if (*end != '\0') return false;
    // A float state takes the float's bits; a whole-number state its value,
    // which must fit as a whole number given in digits must.
    if (want_float) {
      *out = std::bit_cast<uint32_t>(f);
      return true;
    }
    // Tested before the conversion, because casting a float outside the target's range is
    // undefined; NaN fails the test as well. The cast goes through 64 bits so that negatives wrap:
    // -1.0 gives 0xFFFFFFFF, and 2.9 is cut to 2.
    if (!(f >= static_cast<float>(INT32_MIN) && f < 4294967296.0f)) return false;
    *out = static_cast<uint32_t>(static_cast<int64_t>(f));
    return true;
  }
  // Base 10 is given outright, so 010 is ten and not octal. Parsing in 64 bits lets the range test
  // see values beyond 32 bits, and a number too long even for that is clamped by strtoll and
  // refused too.
  long long v = std::strtoll(p, &end, hex ? 16 : 10);
  if (*end != '\0' || v < INT32_MIN || v > static_cast<long long>(UINT32_MAX)) return false;
  *out = static_cast<uint32_t>(v);
  return true;
}

// Keeps one token of lookahead in tok_. Each grammar method starts with tok_ on its first token
// and, on success, leaves it on the first token it did not use.
class Parser {
 public:
  Parser(std::string_view text, EffectDesc* out) : lex_(text), out_(out) {}

  bool Run(std::string* error) {
    if (!Advance()) return Fail(error, lex_.Error());
    bool have_technique = false;
    while (tok_.kind != Token::End) {
      if (tok_.kind != Token::Ident) return Fail(error, Where() + "expected a declaration or a technique");
      if (SameText(tok_.text, "technique")) {
        // Only the first technique is kept. Later ones are still parsed, so a syntax error in them
        // fails the effect and their warnings are reported.
        if (!Technique(!have_technique, error)) return false;
        have_technique = true;
        continue;
      }
      if (!Parameter(error)) return false;
    }
    if (!have_technique) return Fail(error, "the effect has no technique");
    return true;
  }

 private:
  bool Advance() { return lex_.Next(&tok_); }
  std::string Where() const { return "line " + std::to_string(tok_.line) + ": "; }
  bool Fail(std::string* error, const std::string& why) {
    if (error) *error = why;
    return false;
  }
  bool IsPunct(char c) const { return tok_.kind == Token::Punct && tok_.text[0] == c; }
  bool Expect(char c, std::string* error) {
    if (!IsPunct(c)) return Fail(error, Where() + "expected '" + std::string(1, c) + "'");
    if (!Advance()) return Fail(error, lex_.Error());
    return true;
  }

  // The tokens of a value, up to the ';' that ends it (not taken).
  bool Value(std::vector<Token>* value, std::string* error) {
    while (!IsPunct(';')) {
      if (tok_.kind == Token::End) return Fail(error, Where() + "missing ';'");
      if (IsPunct('{') || IsPunct('}')) {
        // A brace list (vectors, matrices) is taken as one token run.
        int depth = 0;
        // Inside braces a semicolon is part of the value. For {1,{2}} depth reaches 2 and returns
        // to 0 at the last brace; a value that begins with a closing brace drops to -1 and fails.
        do {
          if (tok_.kind == Token::End) return Fail(error, Where() + "unbalanced braces");
          if (IsPunct('{')) ++depth;
          if (IsPunct('}')) --depth;
          if (depth < 0) return Fail(error, Where() + "unexpected '}'");
          value->push_back(tok_);
          if (!Advance()) return Fail(error, lex_.Error());
        } while (depth > 0);
        continue;
      }
      value->push_back(tok_);
      if (!Advance()) return Fail(error, lex_.Error());
    }
    return true;
  }

  // Sees the parameters declared so far, and returns the first whose leading four characters
  // agree.
  const EffectParameter* FindParameter(const std::string& name) const {
    for (const EffectParameter& p : out_->parameters)
      if (SameParameterName(p.name, name)) return &p;
    return nullptr;
  }

  bool Parameter(std::string* error) {
    const ParamType* type = nullptr;
    for (const ParamType& t : kParamTypes)
      if (SameText(tok_.text, t.name)) type = &t;
    if (!type) return Fail(error, Where() + "unknown parameter type '" + tok_.text + "'");
    if (!Advance()) return Fail(error, lex_.Error());
    if (tok_.kind != Token::Ident) return Fail(error, Where() + "expected a parameter name");
    // Without an initial value the parameter holds 0 and an empty text.
    EffectParameter p{type->type, tok_.text, 0, {}};
    if (!Advance()) return Fail(error, lex_.Error());
    if (IsPunct('=')) {
      if (!Advance()) return Fail(error, lex_.Error());
      std::vector<Token> value;
      if (!Value(&value, error)) return false;
      if (value.empty()) return Fail(error, Where() + "missing value");
      // The first token decides how the value is read. A number or a boolean fills dword, while
      // the rest, such as a brace list or an asm block, is joined into text.
      const Token& v = value[0];
      if (v.kind == Token::Number) {
        if (!ParseNumber(v.text, p.type == EffectParameter::Type::Float, &p.dword))
          return Fail(error, Where() + "bad number '" + v.text + "'");
      } else if (v.kind == Token::Ident && (SameText(v.text, "true") || SameText(v.text, "false"))) {
        p.dword = SameText(v.text, "true") ? 1 : 0;
      } else {
        for (const Token& t : value) p.text += t.kind == Token::Block ? t.block_kind + " {" + t.text + "} " : t.text;
      }
    }
    if (!Expect(';', error)) return false;
    out_->parameters.push_back(std::move(p));
    return true;
  }

  bool Technique(bool keep, std::string* error) {
    if (!Advance()) return Fail(error, lex_.Error());
    // The technique's name is optional and is not stored.
    if (tok_.kind == Token::Ident && !Advance()) return Fail(error, lex_.Error());
    if (!Expect('{', error)) return false;
    // The end of the text is not an identifier, so a missing closing brace ends in an error here
    // and not in an endless loop.
    while (!IsPunct('}')) {
      if (tok_.kind != Token::Ident || !SameText(tok_.text, "pass")) return Fail(error, Where() + "expected a pass");
      EffectPassDesc pass;
      if (!Advance()) return Fail(error, lex_.Error());
      if (tok_.kind == Token::Ident) {
        pass.name = tok_.text;
        if (!Advance()) return Fail(error, lex_.Error());
      }
      if (!Expect('{', error)) return false;
      while (!IsPunct('}')) {
        if (!Assignment(&pass, error)) return false;
      }
      if (!Advance()) return Fail(error, lex_.Error());
      if (keep) out_->passes.push_back(std::move(pass));
    }
    return Advance() || Fail(error, lex_.Error());
  }

  bool Assignment(EffectPassDesc* pass, std::string* error) {
    if (tok_.kind != Token::Ident) return Fail(error, Where() + "expected a state name");
    // Copied because tok_ is overwritten as the parser moves on, while the messages below still
    // need the name and its line.
    const std::string name = tok_.text;
    const size_t line = tok_.line;
    if (!Advance()) return Fail(error, lex_.Error());
    bool indexed = false;
    uint32_t index = 0;
    if (IsPunct('[')) {
      if (!Advance()) return Fail(error, lex_.Error());
      if (tok_.kind != Token::Number || !ParseNumber(tok_.text, false, &index))
        return Fail(error, Where() + "bad index");
      if (!Advance()) return Fail(error, lex_.Error());
      if (!Expect(']', error)) return false;
      indexed = true;
    }
    if (!Expect('=', error)) return false;
    std::vector<Token> value;
    if (!Value(&value, error)) return false;
    if (!Expect(';', error)) return false;
    if (value.empty()) return Fail(error, "line " + std::to_string(line) + ": missing value");
    // Returns true so that a caller can leave with it: the assignment is dropped and parsing
    // continues after the semicolon already taken.
    auto warn = [&](const std::string& what) {
      out_->warnings.push_back("line " + std::to_string(line) + ": " + what);
      return true;
    };

    // A parameter reference: <name>.
    std::string param;
    if (value.size() == 3 && value[0].kind == Token::Punct && value[0].text == "<" && value[1].kind == Token::Ident &&
        value[2].kind == Token::Punct && value[2].text == ">") {
      param = value[1].text;
      // An undeclared name fails the whole effect, unlike an unknown state, which only warns.
      if (!FindParameter(param)) return Fail(error, "line " + std::to_string(line) + ": no parameter '" + param + "'");
    }

    EffectAssignment a{};
    if (SameText(name, "Texture")) {
      // Without an index the stage is 0, the value index starts with.
      if (index >= kMaxTextureStages) return warn("texture stage " + std::to_string(index) + " does not exist");
      if (param.empty()) return warn("a texture takes a parameter");
      a.target = EffectAssignment::Target::Texture;
      a.stage = index;
      a.param = param;
      pass->assignments.push_back(std::move(a));
      return true;
    }
    if (SameText(name, "VertexShader") || SameText(name, "PixelShader")) {
      a.target = SameText(name, "VertexShader") ? EffectAssignment::Target::VertexShader
                                                : EffectAssignment::Target::PixelShader;
      a.param = param;
      // Shader text is stored as written, with asm or decl put back in front of each block.
      for (const Token& t : value) a.text += t.kind == Token::Block ? t.block_kind + " {" + t.text + "} " : t.text;
      pass->assignments.push_back(std::move(a));
      return true;
    }
    const effect::StateName* state = effect::FindState(name);
    if (!state) return warn("state '" + name + "' is not applied");
    // A stage state must have an index and a render state must not.
    if (state->stage != indexed) return warn("state '" + name + (indexed ? "' takes no stage" : "' needs a stage"));
    if (state->stage && index >= kMaxTextureStages) return warn("stage " + std::to_string(index) + " does not exist");
    a.target = state->stage ? EffectAssignment::Target::StageState : EffectAssignment::Target::RenderState;
    a.state = state->number;
    a.stage = index;
    // A reference leaves value at 0, and Pass looks the parameter up when it runs, so a later
    // SetDword takes effect.
    if (!param.empty()) {
      a.param = param;
    } else if (!Literal(value, state->kind, &a.value)) {
      return warn("value of '" + name + "' is not understood");
    }
    pass->assignments.push_back(std::move(a));
    return true;
  }

  // Numbers, TRUE/FALSE and enum names joined with '|'.
  static bool Literal(const std::vector<Token>& value, effect::ValueKind kind, uint32_t* out) {
    uint32_t v = 0;
    // Values sit at even positions and the bars between them at odd ones: 1 | 2 | 4 is five tokens
    // and gives 7.
    for (size_t i = 0; i < value.size(); ++i) {
      if (i % 2 == 1) {
        if (value[i].kind != Token::Punct || value[i].text != "|") return false;
        continue;
      }
      uint32_t part = 0;
      const Token& t = value[i];
      if (t.kind == Token::Number) {
        if (!ParseNumber(t.text, kind == effect::ValueKind::Float, &part)) return false;
      } else if (t.kind == Token::Ident) {
        // Names of the state's own kind are tried first, then the boolean names, so TRUE works for
        // a state of another kind.
        if (!effect::FindEnumValue(kind, t.text, &part) &&
            !effect::FindEnumValue(effect::ValueKind::Bool, t.text, &part))
          return false;
      } else {
        return false;
      }
      v |= part;
    }
    // An even count means an empty value or a bar with nothing after it.
    if (value.size() % 2 == 0) return false;
    *out = v;
    return true;
  }

  Lexer lex_;
  EffectDesc* out_;
  Token tok_;
};

}  // namespace effect_text

// substr stops at the end of a short name, so ab and abc differ, while Texture0 and Texture1 count
// as the same. Case matters.
bool SameParameterName(std::string_view a, std::string_view b) { return a.substr(0, 4) == b.substr(0, 4); }

// error may be null. On failure the description is emptied again, so a caller does not see half an
// effect.
bool ParseEffect(std::string_view text, EffectDesc* out, std::string* error) {
  *out = EffectDesc{};
  if (text.size() > effect_text::kMaxEffectTextBytes) {
    if (error) *error = "the effect text is too long";
    return false;
  }
  // A length that includes the terminating zero, or bytes after it, does no harm: the text ends at
  // the first zero.
  if (size_t nul = text.find('\0'); nul != std::string_view::npos) text = text.substr(0, nul);
  effect_text::Parser p(text, out);
  if (!p.Run(error)) {
    *out = EffectDesc{};
    return false;
  }
  return true;
}

}  // namespace pf
