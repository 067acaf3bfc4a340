// Any bytes as a UI script whose object lines then each run once, as the
// main run would run them: object commands with any arguments, on objects
// of every type, on arrays with deleted elements and on elements that are
// not there, must stay inside their objects and end in bounded steps. A
// script that makes more than a few thousand elements is left to the
// parser's own target, so one input stays quick however its lines walk them.
#include <cstddef>
#include <cstdint>
#include <iterator>
#include <string>

#include "fuzz/fe_script_fuzz_input.h"
#include "script/expr_engine.h"
#include "script/natives_resource_path.h"
#include "uiscript/fe_object_reference.h"
#include "uiscript/fe_script_context.h"
#include "uiscript/fe_script_source.h"

namespace {

constexpr size_t kFuzzMaxObjects = 2048;

// The names the fuzzer's bytes stand for.
constexpr const char* kObjectFileNames[] = {"main.fes"};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fefuzz::FeFuzzFiles input{data, size, kObjectFileNames, std::size(kObjectFileNames)};
  qn::SetScriptResourceResolver(fefuzz::ResolveFeFuzzMotion);
  qnExprContext expr(64);
  qnFEScriptContext context(&expr);
  context.SetReadCallback(fefuzz::ReadFeFuzzFile, &input);
  context.SetErrorCallback(fefuzz::IgnoreFeFuzzError, nullptr);
  if (!context.ParseFile("main.fes") || context.objects().size() > kFuzzMaxObjects) return 0;
  qnFEScriptSource& source = context.source();
  char word[qn::kFEWordSize];
  for (int32_t i = 0; i < source.LineCount(); ++i) {
    const std::string text = source.LineText(i);
    if (text.empty() || text[0] == '#' || !source.GetWordExpanded(text.c_str(), 0, word, sizeof word)) continue;
    // Only lines that name an object: system commands reach files and tasks.
    std::string name;
    std::string index_text;
    if (!qn::fe::SplitObjectReference(word, &name, &index_text, &source) ||
        context.objects().CountOf(name.c_str()) == 0)
      continue;
    char block[qn::kFEEventBlockSize] = "START";
    int32_t line = 1;
    int32_t jumped = 0;
    context.ExecuteLine(&jumped, block, &line, text.c_str());
    if (context.objects().size() > kFuzzMaxObjects) break;
  }
  context.objects().Destroy();
  qn::SetScriptResourceResolver(nullptr);
  return 0;
}
