// Any bytes as a UI script, plain or packed: loading must give lines, blocks
// and links that every reader walks inside its buffers and in bounded steps,
// and the parser must read every definition block within its records. The
// same bytes also stand for the two files the script may include, so nested
// includes and include cycles are reached.
#include <cstddef>
#include <cstdint>
#include <iterator>
#include <set>
#include <string>

#include "fuzz/fe_script_fuzz_input.h"
#include "script/expr_engine.h"
#include "script/natives_resource_path.h"
#include "script/string_variables.h"
#include "uiscript/fe_script_context.h"
#include "uiscript/fe_script_source.h"

namespace {

// Walks the block as the executor does: from line 1 along NextLine, reading
// every word of every line in turn (and one by its number).
void WalkBlock(qnFEScriptSource& source, const std::string& block) {
  const int32_t length = source.BlockLength(block.c_str());
  char line[qn::kFEWordSize];
  char word[qn::kFEWordSize];
  int32_t n = 1;
  for (int32_t steps = 0; n >= 0 && steps <= length; ++steps) {
    const qnFELineInfo* info = source.GetLineInfo(block.c_str(), n);
    if (!info) break;
    if (!source.GetBlockLine(block.c_str(), n, line, sizeof line)) break;
    size_t at = 0;
    while (source.NextWordExpanded(line, &at, word, sizeof word)) {}
    source.GetWordExpanded(line, 1, word, sizeof word);
    qnFEScriptSource::OffsetAfterTwoWords(line);
    // Both branches of an "if" are entered in turn.
    n = (steps % 2 && info->then_target >= 0) ? info->then_target : source.NextLine(block.c_str(), n);
  }
}

// The names the fuzzer's bytes stand for.
constexpr const char* kScriptFileNames[] = {"a.fes", "b\\B.FES", "main.fes"};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fefuzz::FeFuzzFiles input{data, size, kScriptFileNames, std::size(kScriptFileNames)};
  qnStrVarTable vars;
  vars.Set(1, "if");
  vars.Set(2, "endif (a b)");
  vars.Set(3, std::string(700, 'v').c_str());
  qn::SetScriptResourceResolver(fefuzz::ResolveFeFuzzMotion);
  qnExprContext expr(64);
  qnFEScriptContext context(&expr);
  qnFEScriptSource& source = context.source();
  context.SetReadCallback(fefuzz::ReadFeFuzzFile, &input);
  context.SetErrorCallback(fefuzz::IgnoreFeFuzzError, nullptr);
  source.SetStrVarTable(&vars);
  if (!context.ParseFile("main.fes")) return 0;
  char entry[qn::kFEWordSize];
  for (int32_t n = 0; context.GetPreloadEntry(n, entry, sizeof entry); ++n) {}
  // Each block once: a header repeated on every line would otherwise walk
  // the whole of its block again for each line.
  std::set<std::string> walked;
  for (int32_t i = 0; i < source.LineCount(); ++i) {
    const char* text = source.LineText(i);
    if (text[0] != '#') continue;
    std::string block(text + 1);
    block = block.substr(0, block.find(' '));
    if (walked.insert(block).second) WalkBlock(source, block);
  }
  return 0;
}
