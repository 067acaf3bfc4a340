#include "tests/source/build_records.h"

#include <stdlib.h>
#include <sys/wait.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <set>
#include <sstream>
#include <string_view>
#include <tuple>
#include <utility>

namespace qvrtest {

namespace {

// One `build` statement of build.ninja: its outputs, rule, explicit inputs
// and the variables indented beneath it.
struct NinjaStatement {
  std::vector<std::string> outputs;
  std::string rule;
  std::vector<std::string> inputs;
  std::map<std::string, std::string> variables;
};

// Ninja's escapes: "$ " a space, "$:" a colon, "$$" a dollar.
std::string Unescape(const std::string& word) {
  std::string plain;
  for (size_t i = 0; i < word.size(); ++i) {
    if (word[i] == '$' && i + 1 < word.size()) ++i;
    plain += word[i];
  }
  return plain;
}

// The words of a statement's line, split at unescaped spaces.
std::vector<std::string> NinjaWords(const std::string& line) {
  std::vector<std::string> words;
  std::string word;
  for (size_t i = 0; i < line.size(); ++i) {
    if (line[i] == '$' && i + 1 < line.size()) {
      word += line.substr(i, 2);
      ++i;
    } else if (line[i] == ' ') {
      if (!word.empty()) words.push_back(Unescape(word));
      word.clear();
    } else {
      word += line[i];
    }
  }
  if (!word.empty()) words.push_back(Unescape(word));
  return words;
}

std::vector<std::string> SplitWords(const std::string& text) {
  std::vector<std::string> words;
  std::istringstream in(text);
  for (std::string word; in >> word;) words.push_back(word);
  return words;
}

std::vector<NinjaStatement> ReadStatements(const std::string& text) {
  std::vector<NinjaStatement> statements;
  std::istringstream in(text);
  std::string line;
  bool in_build = false;
  while (std::getline(in, line)) {
    // A line that ends in an unescaped '$' goes on in the next.
    while (!line.empty() && line.back() == '$' && (line.size() < 2 || line[line.size() - 2] != '$')) {
      line.pop_back();
      std::string more;
      if (!std::getline(in, more)) break;
      line += more.substr(std::min(more.find_first_not_of(' '), more.size()));
    }
    if (line.starts_with("build ")) {
      NinjaStatement statement;
      const std::vector<std::string> words = NinjaWords(line.substr(6));
      size_t i = 0;
      for (; i < words.size() && words[i].back() != ':'; ++i) statement.outputs.push_back(words[i]);
      if (i < words.size()) {
        std::string last = words[i];
        last.pop_back();
        if (!last.empty()) statement.outputs.push_back(last);
        ++i;
      }
      if (i < words.size()) statement.rule = words[i++];
      for (; i < words.size() && words[i] != "|" && words[i] != "||" && words[i] != "|@"; ++i) {
        statement.inputs.push_back(words[i]);
      }
      statements.push_back(statement);
      in_build = true;
    } else if (in_build && line.starts_with("  ")) {
      const size_t equals = line.find(" = ");
      if (equals != std::string::npos) {
        const size_t start = line.find_first_not_of(' ');
        statements.back().variables[line.substr(start, equals - start)] = line.substr(equals + 3);
      }
    } else {
      in_build = false;
    }
  }
  return statements;
}

// The target a rule CMake writes belongs to: in "CXX_COMPILER__qvr_core_Debug"
// after "CXX_COMPILER__" it is qvr_core (the configuration follows the last
// '_'; newer CMake puts "_unscanned" before it).
std::string RuleTarget(const std::string& rule, size_t target_start) {
  std::string rest = rule.substr(target_start);
  const size_t config = rest.rfind('_');
  if (config != std::string::npos) rest.resize(config);
  constexpr std::string_view kUnscanned = "_unscanned";
  if (rest.ends_with(kUnscanned)) rest.resize(rest.size() - kUnscanned.size());
  return rest;
}

// A rule CMake writes for a target's step: "<LANGUAGE>_<step>__<target>_<config>".
struct TargetRule {
  std::string language, step, target;
};
bool ReadTargetRule(const std::string& rule, TargetRule* read) {
  static constexpr std::string_view kSteps[] = {"_COMPILER__", "_STATIC_LIBRARY_LINKER__", "_EXECUTABLE_LINKER__",
                                                "_MODULE_LIBRARY_LINKER__", "_SHARED_LIBRARY_LINKER__"};
  for (std::string_view step : kSteps) {
    const size_t at = rule.find(step);
    if (at == std::string::npos || at == 0) continue;
    read->language = rule.substr(0, at);
    read->step = std::string(step.substr(1, step.size() - 3));
    read->target = RuleTarget(rule, at + step.size());
    return true;
  }
  return false;
}

// CMake's own bookkeeping: aliases, its re-run, the clean and help targets.
bool IsBookkeeping(const std::string& rule) {
  return rule == "phony" || rule == "RERUN_CMAKE" || rule == "VERIFY_GLOBS" || rule == "CLEAN" || rule == "HELP";
}

// CMake's own utility targets of every folder (the names are reserved, no
// project's target may take them): running the tests, editing or rebuilding
// its cache, installing.
bool IsCMakeUtility(const std::string& output) {
  static constexpr std::string_view kNames[] = {"test",          "edit_cache",    "rebuild_cache",          "install",
                                                "install/local", "install/strip", "list_install_components"};
  const size_t at = output.find("CMakeFiles/");
  if (at == std::string::npos || (at != 0 && output[at - 1] != '/')) return false;
  const std::string name = output.substr(at + 11);
  return std::any_of(std::begin(kNames), std::end(kNames),
                     [&](std::string_view n) { return name == std::string(n) + ".util"; });
}

// The folder of a build output: the part before "/CMakeFiles/" of an
// object's path, the folder of an archive or a program; an absolute path
// within the build or the tree relative to it.
std::string OutputFolder(std::string output, const std::string& build_root, const std::string& source_root) {
  if (output.starts_with('/')) {
    std::string below = PathBelow(output, build_root);
    if (below.empty()) below = PathBelow(output, source_root);
    if (!below.empty()) output = below;
  }
  const size_t cmake_files = output.find("CMakeFiles/");
  if (cmake_files != std::string::npos) {
    return cmake_files == 0 ? "" : output.substr(0, cmake_files - 1);
  }
  const size_t slash = output.rfind('/');
  return slash == std::string::npos ? "" : output.substr(0, slash);
}

// The tree's sources behind a compile step's input: a generated batch
// names each by `#include "<absolute path>"`.
std::vector<std::string> SourcesOf(const std::string& input, const std::string& build_root,
                                   const std::string& source_root) {
  const std::string path = AbsolutePath(input, build_root);
  const std::string in_tree = PathBelow(path, source_root);
  if (!in_tree.empty() && PathBelow(path, build_root).empty()) return {in_tree};
  std::vector<std::string> sources;
  std::ifstream batch(path);
  for (std::string line; std::getline(batch, line);) {
    if (!line.starts_with("#include \"")) continue;
    const size_t close = line.find('"', 10);
    if (close == std::string::npos) continue;
    const std::string below = PathBelow(AbsolutePath(line.substr(10, close - 10), build_root), source_root);
    if (!below.empty()) sources.push_back(below);
  }
  return sources;
}

}  // namespace

const BuiltLibrary* BuildRecords::LibraryByArchive(const std::string& archive) const {
  for (const BuiltLibrary& library : libraries) {
    if (library.archive == archive) return &library;
  }
  return nullptr;
}

BuildRecords ReadBuildRecords(const std::string& ninja_text, const std::string& build_root,
                              const std::string& source_root) {
  BuildRecords records;
  records.build_root = build_root;
  records.source_root = source_root;
  for (const NinjaStatement& statement : ReadStatements(ninja_text)) {
    if (statement.outputs.empty() || IsBookkeeping(statement.rule)) continue;
    const std::string& output = statement.outputs.front();
    const std::string folder = OutputFolder(output, build_root, source_root);
    const auto variable = [&](const char* name) {
      const auto found = statement.variables.find(name);
      return found == statement.variables.end() ? std::string() : found->second;
    };
    if (statement.rule == "CUSTOM_COMMAND") {
      if (!IsCMakeUtility(output)) records.commands.push_back({output, folder, variable("COMMAND")});
      continue;
    }
    TargetRule rule;
    if (!ReadTargetRule(statement.rule, &rule)) {
      records.unknown_statements.push_back(output + ": " + statement.rule);
      continue;
    }
    if (rule.step == "COMPILER") {
      if (statement.inputs.empty()) continue;
      records.objects[output] = {output, rule.target, folder, rule.language,
                                 SourcesOf(statement.inputs.front(), build_root, source_root)};
      continue;
    }
    // A link: what it runs before and after is a command of the build too.
    for (const char* step : {"PRE_LINK", "POST_BUILD"}) {
      const std::string command = variable(step);
      if (!command.empty() && command != ":") records.commands.push_back({output, folder, command});
    }
    if (rule.step == "STATIC_LIBRARY_LINKER") {
      records.libraries.push_back({rule.target, folder, output, statement.inputs});
      continue;
    }
    const std::string kind = rule.step == "EXECUTABLE_LINKER"       ? "program"
                             : rule.step == "MODULE_LIBRARY_LINKER" ? "module"
                                                                    : "shared library";
    records.programs.push_back({rule.target, folder, kind, output, statement.inputs,
                                SplitWords(variable("LINK_LIBRARIES")), SplitWords(variable("LINK_FLAGS")),
                                SplitWords(variable("LINK_PATH")), SplitWords(variable("FLAGS"))});
  }
  return records;
}

std::map<std::string, std::vector<std::string>> ReadFilesEachObjectRead(const std::string& build_root,
                                                                        std::string* error) {
  int status = -1;
  const std::string log = RunCommand(QVR_NINJA " -C '" + build_root + "' -t deps 2>/dev/null", &status);
  std::map<std::string, std::vector<std::string>> read;
  if (status != 0) {
    *error = "ninja -t deps failed in " + build_root;
    return read;
  }
  std::istringstream in(log);
  std::vector<std::string>* files = nullptr;
  for (std::string line; std::getline(in, line);) {
    if (line.empty()) continue;
    if (line[0] != ' ') {
      // "<object>: #deps N, deps mtime M (VALID)"
      const size_t colon = line.find(": #deps");
      files = colon == std::string::npos ? nullptr : &read[line.substr(0, colon)];
    } else if (files != nullptr) {
      files->push_back(AbsolutePath(line.substr(line.find_first_not_of(' ')), build_root));
    }
  }
  return read;
}

namespace {

// `nm -A` lines: "<file>[:<member>]:<address> <type> <name>" for defined
// symbols, "<file>[:<member>]: <spaces> U <name>" for undefined ones.
void ReadNmLines(const std::string& output, std::vector<FileSymbol>* symbols) {
  std::istringstream in(output);
  for (std::string line; std::getline(in, line);) {
    const size_t space = line.find(' ');
    if (space == std::string::npos) continue;
    const size_t type = line.find_first_not_of(' ', space);
    if (type == std::string::npos || type + 2 > line.size()) continue;
    // The build's paths hold no ':'; a defined symbol's address follows the
    // member's name.
    const std::string where = line.substr(0, space);
    const size_t file_end = where.find(':');
    const size_t member_end = where.find(':', file_end + 1);
    FileSymbol symbol;
    symbol.file = where.substr(0, file_end);
    if (member_end != std::string::npos) symbol.member = where.substr(file_end + 1, member_end - file_end - 1);
    symbol.name = line.substr(type + 2);
    symbol.kind = line[type];
    symbols->push_back(std::move(symbol));
  }
}

std::string QuotedList(const std::vector<std::string>& files) {
  std::string list;
  for (const std::string& file : files) list += " '" + file + "'";
  return list;
}

}  // namespace

bool IsWeakDefinition(char kind) { return kind == 'W' || kind == 'V' || kind == 'w' || kind == 'v'; }

std::vector<FileSymbol> ReadUndefinedSymbols(const std::vector<std::string>& files, std::string* error) {
  std::vector<FileSymbol> symbols;
  if (files.empty()) return symbols;
  int status = -1;
  const std::string output = RunCommand("nm -A -u -C" + QuotedList(files) + " 2>/dev/null", &status);
  if (status != 0) *error = "nm -u failed on" + QuotedList(files);
  ReadNmLines(output, &symbols);
  return symbols;
}

std::vector<FileSymbol> ReadDefinedSymbols(const std::vector<std::string>& files, std::string* error) {
  std::vector<FileSymbol> symbols;
  if (files.empty()) return symbols;
  int status = -1;
  const std::string output = RunCommand("nm -A -g --defined-only -C" + QuotedList(files) + " 2>/dev/null", &status);
  if (status != 0) *error = "nm --defined-only failed on" + QuotedList(files);
  ReadNmLines(output, &symbols);
  return symbols;
}

namespace {

// A function's name without the mark of a part the compiler split off or
// specialised ("f(int) [clone .cold]", "f(int) (.cold)", "(.isra.0)"): the
// code is the function's.
std::string FunctionOfPart(std::string name) {
  size_t clone = name.find(" [clone ");
  if (clone == std::string::npos && name.ends_with(")")) clone = name.rfind(" (.");
  if (clone != std::string::npos) name.resize(clone);
  return name;
}

// A relocation's or a call's target without its offset ("f()-0x4", "f()+0x1c").
std::string WithoutOffset(const std::string& target) {
  const size_t sign = target.find_last_of("+-");
  if (sign == std::string::npos || target.compare(sign + 1, 2, "0x") != 0) return target;
  for (size_t i = sign + 3; i < target.size(); ++i) {
    if (std::isxdigit(static_cast<unsigned char>(target[i])) == 0) return target;
  }
  return target.substr(0, sign);
}

}  // namespace

namespace {

// One frame of the code at an instruction: the function, and where in it
// the instruction stands (the innermost frame) or where it calls the next
// frame inward, whose code was inlined there.
struct CodeFrame {
  std::string function;
  std::string place;  // "file:line", the file absolute; "" when unknown
};

// A copy of the object whose sections of code stand at addresses of their
// own: in an object each starts at 0, so an address names no one place
// until they are laid apart (the debug records follow, being relocated
// against them). "" when it could not be made.
std::string CopyWithCodeLaidApart(const std::string& object, const std::string& work_dir) {
  int status = -1;
  std::istringstream headers(RunCommand("llvm-objdump -h '" + object + "' 2>/dev/null", &status));
  if (status != 0) return "";
  // " 2 .text  000001a1 0000000000000000 TEXT"; a section's name holds no
  // space or quote (objcopy reads its options file as a shell would).
  const std::string copy = work_dir + "/laid_apart.o", options = work_dir + "/objcopy.options";
  std::ofstream moves(options);
  // g++'s table of each unit's addresses is read as it stands, unrelocated:
  // without it the reader finds a unit by its functions' own, relocated ones.
  moves << "--remove-section .debug_aranges --remove-section .rela.debug_aranges\n";
  unsigned long long next = 0x10000;
  for (std::string line; std::getline(headers, line);) {
    std::istringstream words(line);
    std::string index, name, size, address, type;
    if (!(words >> index >> name >> size >> address >> type) || type != "TEXT") continue;
    moves << "--change-section-address " << name << "=" << next << "\n";
    next += (std::strtoull(size.c_str(), nullptr, 16) + 0x40) & ~0x3fULL;
  }
  moves.close();
  RunCommand("objcopy @'" + options + "' '" + object + "' '" + copy + "' 2>/dev/null", &status);
  return status == 0 ? copy : "";
}

// The frames of the code at each address, innermost first, from the debug
// records' inlined functions (llvm-symbolizer): the first frame is the
// function whose line the instruction is, each next one the function its
// code was inlined into, at the place of the call. Names are demangled
// from the records' linkage names. An address the records do not cover
// has no frames.
std::map<unsigned long long, std::vector<CodeFrame>> ReadCodeFrames(const std::string& object,
                                                                    const std::set<unsigned long long>& addresses,
                                                                    const std::string& work_dir,
                                                                    const std::string& base, std::string* error) {
  std::map<unsigned long long, std::vector<CodeFrame>> frames;
  if (addresses.empty()) return frames;
  const std::string list = work_dir + "/addresses";
  {
    std::ofstream out(list);
    for (unsigned long long address : addresses) out << "0x" << std::hex << address << "\n";
  }
  int status = -1;
  // Each address's frames, a name and a "file:line:column" line each, and a
  // blank line after them; "--addresses" starts each with the address.
  std::istringstream lines(RunCommand("llvm-symbolizer --obj='" + object +
                                          "' --addresses --inlines --demangle --functions=linkage < '" + list +
                                          "' 2>/dev/null",
                                      &status));
  if (status != 0) *error = "llvm-symbolizer failed on " + object;
  std::vector<CodeFrame>* current = nullptr;
  std::string name;
  bool have_name = false;
  for (std::string line; std::getline(lines, line);) {
    if (line.empty()) {
      current = nullptr;
      continue;
    }
    if (current == nullptr) {
      current = &frames[std::strtoull(line.c_str(), nullptr, 16)];
      have_name = false;
      continue;
    }
    if (!have_name) {
      name = line;
      have_name = true;
      continue;
    }
    have_name = false;
    if (name == "??") continue;
    // "file:line:column"; "??:0:0" when the line is unknown.
    std::string place;
    const size_t column = line.rfind(':');
    const size_t at_line = column == std::string::npos ? std::string::npos : line.rfind(':', column - 1);
    if (at_line != std::string::npos && !line.starts_with("??") && line.compare(at_line + 1, 2, "0:") != 0) {
      place = AbsolutePath(line.substr(0, at_line), base) + line.substr(at_line, column - at_line);
    }
    current->push_back({FunctionOfPart(name), place});
  }
  return frames;
}

// A call in the code of a function of the outside that the object holds
// out of line (a template of the C++ library it made) stands at the lines
// of the tree that call that function, however many such functions away,
// where the object shows them: a place is a line of the tree where it can be.
void PlaceOutsideCallsInTheTree(ObjectCode& code, const std::string& tree) {
  const auto outside = [&](const std::string& place) { return !place.empty() && PathBelow(place, tree).empty(); };
  std::map<std::string, std::vector<const CodeReference*>> calls_of;
  for (const CodeReference& reference : code.references) calls_of[reference.symbol].push_back(&reference);
  std::map<std::string, std::set<std::string>> known;
  const std::function<const std::set<std::string>&(const std::string&)> tree_places =
      [&](const std::string& function) -> const std::set<std::string>& {
    const auto [at, added] = known.emplace(function, std::set<std::string>());
    if (!added) return at->second;  // done, or on the way (a cycle adds nothing)
    std::set<std::string> places;
    const auto calls = calls_of.find(function);
    if (calls != calls_of.end()) {
      for (const CodeReference* call : calls->second) {
        if (call->place.empty()) continue;
        if (!outside(call->place)) {
          places.insert(call->place);
        } else {
          const std::set<std::string>& above = tree_places(call->function);
          places.insert(above.begin(), above.end());
        }
      }
    }
    return known[function] = std::move(places);
  };
  std::vector<CodeReference> placed;
  std::set<std::tuple<std::string, std::string, std::string>> seen;
  for (const CodeReference& reference : code.references) {
    std::set<std::string> places;
    if (outside(reference.place)) places = tree_places(reference.function);
    if (places.empty()) places.insert(reference.place);
    for (const std::string& place : places) {
      if (seen.emplace(reference.function, reference.symbol, place).second) {
        placed.push_back({reference.function, reference.symbol, place});
      }
    }
  }
  code.references = std::move(placed);
}

}  // namespace

ObjectCode ReadObjectCode(const std::string& object, const std::string& base, const std::string& tree, bool lines) {
  // A call is the function's that the source wrote it in: each
  // instruction's frames of inlined functions (ReadCodeFrames) give it to
  // the innermost one of the project's tree (code of the C++ library's and
  // other outside headers is its caller's), and each function of the tree
  // inlined into another is a call of it there. So what a function calls is
  // the same whatever the compiler inlined, and a place is a line of the
  // project's own.
  char work_template[] = "/tmp/qvr_object_code.XXXXXX";
  const char* made = mkdtemp(work_template);
  const std::string work_dir = made == nullptr ? "" : made;
  const std::string copy = work_dir.empty() ? "" : CopyWithCodeLaidApart(object, work_dir);
  // LLVM's disassembly with relocations: "<address> <function>:" opens a
  // function, "<offset>:  <type>\t<symbol>[+-addend]" comes after the
  // instruction that refers to it, and a call or jump the assembler
  // resolved itself names its target "<function+offset>". Only the lines
  // read below pass (grep is quicker at it): a function's start, a
  // relocation other than the sanitizers' and a section's own, a call or a
  // jump.
  int status = -1;
  std::istringstream listing(
      RunCommand("llvm-objdump -d -r -C --no-show-raw-insn '" + (copy.empty() ? object : copy) +
                     "' 2>/dev/null | grep -E '>:$|^Disassembly of section |:  R_|\t(call|jmp)' | "
                     "grep -vE ':  R_[A-Z0-9_]+\t(__asan|__ubsan|__sanitizer|__sancov|__tsan|\\.[^t]|\\.t[bd])'",
                 &status));
  ObjectCode code;
  std::string function;
  // A function of its own section (clang's): a relocation may name the
  // section for it (".text._ZN12_GLOBAL__N_15HelperEv"). A section of
  // several functions (g++'s ".text.unlikely") names none of them.
  std::map<std::string, std::string> section_function;
  std::set<std::string> shared_sections;
  std::string section;
  // What each reference's instruction refers to, before its frames are read.
  struct Found {
    std::string function, symbol;
    unsigned long long address;
  };
  std::vector<Found> found;
  for (std::string line; std::getline(listing, line);) {
    if (line.empty()) continue;
    if (line.starts_with("Disassembly of section ")) {
      section = line.substr(23, line.size() - 24);
      continue;
    }
    if (line[0] != ' ' && line[0] != '\t' && line.ends_with(">:")) {
      const size_t open = line.find(" <");
      if (open == std::string::npos) continue;
      function = FunctionOfPart(line.substr(open + 2, line.size() - open - 4));
      code.functions.push_back(function);
      if (!section.empty()) {
        const auto [at, added] = section_function.emplace(section, function);
        if (!added && at->second != function) shared_sections.insert(section);
      }
      continue;
    }
    if (function.empty()) continue;
    const size_t tab = line.rfind('\t');
    if (tab == std::string::npos) continue;
    const unsigned long long at = std::strtoull(line.c_str(), nullptr, 16);
    std::string target;
    if (line.find(":  R_") != std::string::npos) {
      target = WithoutOffset(line.substr(tab + 1));
      // A section's own symbol other than a function's (".text.unlikely+0x5",
      // ".LCPI3_0") is no function's name.
      if (target.empty() || (target[0] == '.' && !target.starts_with(".text."))) continue;
    } else {
      // "    1a:\tcallq\t0x1f <f()+0x1f>": a target within the object. A
      // call or jump of four bytes to the next instruction is one a
      // relocation, on the line that follows, aims (its shown target is
      // no function's).
      const size_t mnemonic = line.rfind('\t', tab - 1);
      const std::string op = line.substr(mnemonic + 1, tab - mnemonic - 1);
      if (!op.starts_with("call") && !op.starts_with("jmp")) continue;
      const size_t open = line.find(" <", tab);
      if (open == std::string::npos || line.back() != '>') continue;
      const unsigned long long aim = std::strtoull(line.c_str() + tab + 1, nullptr, 16);
      if (aim == at + 5) continue;
      target = FunctionOfPart(WithoutOffset(line.substr(open + 2, line.size() - open - 3)));
      if (target == function) continue;
    }
    found.push_back({function, target, at});
  }
  // Without the copy no address names one place: an object whose frames
  // cannot be read is an error, never a verdict that follows the inliner.
  if (copy.empty()) code.error = "no copy of " + object + " with its code laid apart (objcopy)";
  std::set<unsigned long long> addresses;
  if (!copy.empty()) {
    for (const Found& f : found) addresses.insert(f.address);
  }
  const std::map<unsigned long long, std::vector<CodeFrame>> frames =
      ReadCodeFrames(copy, addresses, work_dir, base, &code.error);
  if (!work_dir.empty()) {
    std::error_code ignored;
    std::filesystem::remove_all(work_dir, ignored);
  }
  const auto in_tree = [&](const CodeFrame& frame) {
    return !frame.place.empty() && !PathBelow(frame.place, tree).empty();
  };
  std::set<std::tuple<std::string, std::string, std::string>> seen;
  std::set<std::string> inlined;
  const auto add = [&](const std::string& from, const std::string& to, const std::string& place) {
    const std::string kept = lines ? place : std::string();
    if (seen.emplace(from, to, kept).second) code.references.push_back({from, to, kept});
  };
  for (const Found& f : found) {
    const auto at = frames.find(f.address);
    if (at == frames.end() || at->second.empty()) {
      add(f.function, f.symbol, "");
      continue;
    }
    const std::vector<CodeFrame>& chain = at->second;
    // The frames of the tree, innermost first; the outermost is the
    // function the object defines, by the name its symbol gives.
    std::vector<size_t> own;
    for (size_t i = 0; i < chain.size(); ++i) {
      if (in_tree(chain[i])) own.push_back(i);
    }
    const auto name_of = [&](size_t i) { return i + 1 == chain.size() ? f.function : chain[i].function; };
    if (own.empty()) {
      add(f.function, f.symbol, chain.front().place);
      continue;
    }
    add(name_of(own[0]), f.symbol, chain[own[0]].place);
    // A function of the tree inlined straight into another is its call
    // there. One reached through the library's code between them (a
    // std::function the optimiser saw through, std::invoke) is no call of
    // the outer one's: without the inlining that code calls it through a
    // pointer, which no check follows.
    for (size_t k = 0; k + 1 < own.size(); ++k) {
      if (inlined.insert(chain[own[k]].function).second) code.functions.push_back(chain[own[k]].function);
      if (own[k + 1] == own[k] + 1) add(name_of(own[k + 1]), chain[own[k]].function, chain[own[k + 1]].place);
    }
    // The outermost frame of the tree lies in a function of the outside
    // (a template of the C++ library that calls the tree's code): the
    // function calls it.
    if (own.back() + 1 != chain.size()) {
      add(f.function, chain[own.back()].function, chain[own.back() + 1].place);
      if (inlined.insert(chain[own.back()].function).second) code.functions.push_back(chain[own.back()].function);
    }
  }
  std::erase_if(code.references, [&](CodeReference& reference) {
    if (!reference.symbol.starts_with(".text.")) return false;
    const auto found_at = section_function.find(reference.symbol);
    if (found_at == section_function.end() || shared_sections.count(found_at->first) != 0) return true;
    reference.symbol = found_at->second;
    return false;
  });
  if (lines) PlaceOutsideCallsInTheTree(code, tree);
  return code;
}

std::map<std::string, std::vector<std::string>> PlacesUsing(const std::string& object,
                                                            const std::vector<std::string>& symbols,
                                                            const std::string& base, const std::string& tree) {
  std::map<std::string, std::vector<std::string>> places;
  const std::set<std::string> wanted(symbols.begin(), symbols.end());
  for (const CodeReference& reference : ReadObjectCode(object, base, tree, true).references) {
    if (reference.place.empty() || wanted.count(reference.symbol) == 0) continue;
    std::vector<std::string>& found = places[reference.symbol];
    if (std::find(found.begin(), found.end(), reference.place) == found.end()) found.push_back(reference.place);
  }
  return places;
}

std::vector<std::string> PlacesUsing(const std::string& object, const std::string& symbol, const std::string& base,
                                     const std::string& tree) {
  const auto places = PlacesUsing(object, std::vector<std::string>{symbol}, base, tree);
  const auto found = places.find(symbol);
  return found == places.end() ? std::vector<std::string>{} : found->second;
}

std::map<std::string, std::vector<std::string>> ReadArchiveMembers(const std::vector<std::string>& archives,
                                                                   std::string* error) {
  std::map<std::string, std::vector<std::string>> members;
  if (archives.empty()) return members;
  // One shell for all: a heading line for each archive, then its members.
  std::string command = "for archive in" + QuotedList(archives) +
                        "; do echo \"archive $archive\"; ar t \"$archive\" || exit 1; done 2>/dev/null";
  int status = -1;
  std::istringstream listing(RunCommand(command, &status));
  if (status != 0) *error = "ar t failed on" + QuotedList(archives);
  std::vector<std::string>* current = nullptr;
  for (std::string line; std::getline(listing, line);) {
    if (line.starts_with("archive ")) {
      current = &members[line.substr(8)];
    } else if (current != nullptr && !line.empty()) {
      current->push_back(line);
    }
  }
  return members;
}

std::string CompileCommandOf(const std::string& build_root, const std::string& object, std::string* directory) {
  std::ifstream in(build_root + "/compile_commands.json");
  std::stringstream text;
  text << in.rdbuf();
  const std::string all = text.str();
  // Each entry's strings, JSON escapes undone: "directory" comes before
  // "command" in every entry CMake writes.
  const auto string_at = [&](size_t at) {
    std::string value;
    for (size_t i = at; i < all.size() && all[i] != '"'; ++i) value += all[i] == '\\' ? all[++i] : all[i];
    return value;
  };
  constexpr std::string_view kDirectory = "\"directory\": \"", kCommand = "\"command\": \"";
  std::string last_directory;
  for (size_t at = 0; (at = all.find('"', at)) != std::string::npos; ++at) {
    if (all.compare(at, kDirectory.size(), kDirectory) == 0) {
      last_directory = string_at(at + kDirectory.size());
    } else if (all.compare(at, kCommand.size(), kCommand) == 0) {
      const std::string command = string_at(at + kCommand.size());
      if (command.find(" -o " + object + " ") != std::string::npos) {
        *directory = last_directory;
        return command;
      }
    }
  }
  return "";
}

std::string IncludedAt(const std::string& build_root, const std::string& object, const std::string& header) {
  std::string directory;
  std::string command = CompileCommandOf(build_root, object, &directory);
  const std::string output = " -o " + object + " ";
  const size_t at = command.find(output);
  if (at == std::string::npos) return "";
  // Preprocessed again with the include tree on stderr: a line a header,
  // its depth in dots ("..  /usr/include/x.h").
  command.replace(at, output.size(), " -E -H -o /dev/null ");
  int status = -1;
  std::istringstream tree(RunCommand("cd '" + directory + "' && " + command + " 2>&1 >/dev/null", &status));
  std::vector<std::string> open;  // the file at each depth, open[0] the one compiled
  const size_t source = command.rfind(' ');
  open.push_back(AbsolutePath(command.substr(source + 1), directory));
  std::string includer;
  for (std::string line; std::getline(tree, line);) {
    const size_t depth = line.find_first_not_of('.');
    if (depth == 0 || depth == std::string::npos || line[depth] != ' ') continue;
    const std::string path = AbsolutePath(line.substr(depth + 1), directory);
    open.resize(std::min(open.size(), depth));
    if (path == header && open.size() == depth) {
      includer = open[depth - 1];
      break;
    }
    open.push_back(path);
  }
  // The compiler leaves a header forced on the command line out of the tree.
  if (includer.empty()) return command.find(" -include ") != std::string::npos ? "the command line (-include)" : "";
  // The line of the directive that names the header by its file name, as
  // far as the text shows it.
  const std::string name = header.substr(header.rfind('/') + 1);
  std::ifstream text(includer);
  int number = 0;
  for (std::string line; std::getline(text, line);) {
    ++number;
    if (line.find("include") != std::string::npos && line.find(name) != std::string::npos) {
      return includer + ":" + std::to_string(number);
    }
  }
  return includer;
}

std::string RunCommand(const std::string& command, int* status) {
  *status = -1;
  FILE* pipe = popen(command.c_str(), "r");
  if (pipe == nullptr) return "";
  std::string output;
  std::array<char, 65536> chunk;
  for (size_t got; (got = std::fread(chunk.data(), 1, chunk.size(), pipe)) > 0;) output.append(chunk.data(), got);
  const int result = pclose(pipe);
  // A command ended by a signal has no exit status: it gets the shell's
  // 128 + signal, never the 0 of a success.
  if (result != -1) *status = WIFEXITED(result) ? WEXITSTATUS(result) : 128 + WTERMSIG(result);
  return output;
}

std::string AbsolutePath(const std::string& path, const std::string& base) {
  std::filesystem::path full(path);
  if (full.is_relative()) full = std::filesystem::path(base) / full;
  return full.lexically_normal().string();
}

std::string RealPath(const std::string& path) {
  // The checks ask for the same few thousand headers again and again.
  static std::map<std::string, std::string> known;
  const auto found = known.find(path);
  if (found != known.end()) return found->second;
  std::error_code error;
  const std::filesystem::path real = std::filesystem::canonical(path, error);
  return known[path] = error ? path : real.string();
}

std::string PathBelow(const std::string& path, const std::string& root) {
  const std::string prefix = root.ends_with('/') ? root : root + "/";
  return path.starts_with(prefix) ? path.substr(prefix.size()) : "";
}

}  // namespace qvrtest
