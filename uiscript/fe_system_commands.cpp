// The system command table, and its flow rows: conditions, waits, moving
// and calling between blocks, the skip rules, and the requests that start
// child scripts or end this one. The other rows live with their families
// (fe_system_command_rows.h).
#include "uiscript/fe_system_commands.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "platform/os/ascii_case.h"
#include "uiscript/fe_object_reference.h"
#include "uiscript/fe_script_context.h"
#include "uiscript/fe_system_command_rows.h"

namespace {

using qn::fesys::Word;

const qnFELineInfo* Info(qnFEScriptContext* context, const char* block, int32_t line) {
  return context->source().GetLineInfo(block, line);
}

// A block name the run may move to: it has to fit the main run's field.
bool UsableBlock(qnFEScriptContext* context, const std::string& name, const char* command) {
  // A missing name is refused without a message; the calling handler then returns 0 and makes no
  // jump.
  if (name.empty()) return false;
  // The field's size includes the terminating zero, so a name of exactly that size is already too
  // long.
  if (name.size() >= qn::kFEBlockNameSize) {
    context->ReportRunError("%s %s: a block name holds at most %zu bytes", command, name.c_str(),
                            qn::kFEBlockNameSize - 1);
    return false;
  }
  return true;
}

// The targets were worked out when the block was linked. For an "if" at 2 with one body line and
// "endif" at 4, they are 3 and 5; with "else" at 4 they are the same, 5 then being the first line
// of the else-branch. As in the other handlers here that write *line, *jumped is set with it.
int32_t If(qnFEScriptContext* context, char* block, int32_t* line, const char* text, int32_t* jumped) {
  const qnFELineInfo* info = Info(context, block, *line);
  if (!info) return 0;
  const int32_t value = context->EvaluateText(Word(context, text, 1).c_str());
  *line = value != 0 ? info->then_target : info->else_target;
  *jumped = 1;
  return 0;
}

// The links already lead past the "endif" after a branch, so there is nothing to do when one is
// run.
int32_t Endif(qnFEScriptContext*, char*, int32_t*, const char*, int32_t*) { return 0; }

// The forms are tried in turn: no word, "frame" with a count, an existing object, and last an
// expression whose value is returned as it is. A name that matches no object therefore ends up
// evaluated as an expression.
int32_t Wait(qnFEScriptContext* context, char*, int32_t*, const char* text, int32_t*) {
  const std::string word = Word(context, text, 1);
  if (word.empty()) return qn::kFEWaitMotions;
  qnFERunState& run = context->run();
  if (word == "frame") {
    const std::string count = Word(context, text, 2);
    run.wait_frame_count = count.empty() ? 0 : context->EvaluateText(count.c_str());
    return qn::kFEWaitFrameCount;
  }
  std::string name;
  std::string index_text;
  if (qn::fe::SplitObjectReference(word.c_str(), &name, &index_text, &context->source()) && !name.empty()) {
    const int32_t index = index_text.empty() ? -1 : context->EvaluateText(index_text.c_str());
    // Without an index, element 0 is looked up but -1 is stored, so the wait can still tell "no
    // element given" from element 0.
    if (context->objects().Find(name.c_str(), index == -1 ? 0 : index) && run.wait_object.Assign(name)) {
      run.wait_element = index;
      return qn::kFEWaitObject;
    }
  }
  return context->EvaluateText(word.c_str());
}

int32_t Next(qnFEScriptContext* context, char* block, int32_t* line, const char* text, int32_t* jumped) {
  const std::string target = Word(context, text, 1);
  if (!UsableBlock(context, target, "next")) return 0;
  // Unlike "call", this leaves for good: the pending callers are dropped. It happens only once the
  // target name has been accepted, so a refused one keeps the stack.
  context->run().call_stack.clear();
  std::snprintf(block, qn::kFEBlockNameSize, "%s", target.c_str());
  *line = 1;
  *jumped = 1;
  return 0;
}

int32_t Call(qnFEScriptContext* context, char* block, int32_t* line, const char* text, int32_t* jumped) {
  const std::string target = Word(context, text, 1);
  if (!UsableBlock(context, target, "call")) return 0;
  std::vector<qnFECallFrame>& stack = context->run().call_stack;
  // Tested before anything is changed, so a refused call leaves block, line and stack as they
  // were.
  if (stack.size() >= qn::kFEMaxCallDepth) {
    context->ReportRunError("call %s: calls nest deeper than %zu; the call is left out", target.c_str(),
                            qn::kFEMaxCallDepth);
    return 0;
  }
  qnFECallFrame frame{};
  frame.block.Assign(block);
  // The return point must be found while block still holds the caller's name, before it is
  // overwritten below. NextLine follows the conditional links, so a call at the end of a branch
  // returns after the whole "if"; it is -1 when nothing is left to run.
  frame.line = context->source().NextLine(block, *line);
  stack.push_back(frame);
  std::snprintf(block, qn::kFEBlockNameSize, "%s", target.c_str());
  *line = 1;
  *jumped = 1;
  return 0;
}

int32_t Break(qnFEScriptContext* context, char* block, int32_t* line, const char* text, int32_t* jumped) {
  const std::string value = Word(context, text, 1);
  context->run().break_value = value.empty() ? 0 : context->EvaluateText(value.c_str());
  *line = context->source().BlockLength(block);
  *jumped = 1;
  return 0;
}

// Each use starts from fresh settings, so nothing carries over from an earlier one: "keyskip"
// alone means on, without ctrl or cont. "keyskip off ctrl" leaves on false, ctrl true and cont
// false.
int32_t Keyskip(qnFEScriptContext* context, char*, int32_t*, const char* text, int32_t*) {
  qnFERunState& run = context->run();
  run.keyskip_on = true;
  run.keyskip_ctrl = false;
  run.keyskip_cont = false;
  // The words after the command, read in turn.
  char buffer[qn::kFEWordSize];
  size_t at = 0;
  // This first read only steps over the command word itself.
  if (!context->source().NextWordExpanded(text, &at, buffer, sizeof buffer)) return 0;
  while (context->source().NextWordExpanded(text, &at, buffer, sizeof buffer)) {
    const std::string word(buffer);
    // Two spaces in a row give an empty word, which ends the list; words after it are not read.
    if (word.empty()) break;
    if (pf::EqualIgnoringAsciiCase(word, "on")) {
      run.keyskip_on = true;
    } else if (pf::EqualIgnoringAsciiCase(word, "off")) {
      run.keyskip_on = false;
    } else if (pf::EqualIgnoringAsciiCase(word, "ctrl")) {
      run.keyskip_ctrl = true;
    } else if (pf::EqualIgnoringAsciiCase(word, "cont")) {
      run.keyskip_cont = true;
    } else {
      // Any other word is an expression, and nonzero means on. Among "on", "off" and expressions
      // the last one wins.
      run.keyskip_on = context->EvaluateText(word.c_str()) != 0;
    }
  }
  return 0;
}

int32_t ResetFrame(qnFEScriptContext* context, char*, int32_t*, const char*, int32_t*) {
  context->run().reference_frame = 0;
  context->run().frame_now = 0;
  // The script's own variable is set along with the run's counters, so lines that follow at once
  // already read 0.
  context->SetVariable("_FRAME_", 0);
  return 0;
}

int32_t Exit(qnFEScriptContext* context, char*, int32_t*, const char* text, int32_t*) {
  const std::string value = Word(context, text, 1);
  qnFEScriptRequest request;
  request.kind = qn::kFERequestExit;
  request.value = value.empty() ? 0 : context->EvaluateText(value.c_str());
  context->QueueRequest(std::move(request));
  // The request is only queued here; returning kFEYield rather than 0 hands control back after it.
  return qn::kFEYield;
}

// A child script to start: its name travels in the request's text.
int32_t QueueChild(qnFEScriptContext* context, const char* text, int32_t kind) {
  const std::string name = Word(context, text, 1);
  if (name.empty()) return 0;
  qnFEScriptRequest request;
  request.kind = kind;
  // A name that is too long is reported and returns 0, so nothing is queued and the script does
  // not yield.
  if (name.size() >= qn::kFERequestNameSize) {
    context->ReportRunError("%s: the script name holds at most %zu bytes", name.c_str(), qn::kFERequestNameSize - 1);
    return 0;
  }
  request.text = name;
  context->QueueRequest(std::move(request));
  return qn::kFEYield;
}

int32_t ExecFes(qnFEScriptContext* context, char*, int32_t*, const char* text, int32_t*) {
  return QueueChild(context, text, qn::kFERequestExecFes);
}

int32_t ExecQns(qnFEScriptContext* context, char*, int32_t*, const char* text, int32_t*) {
  return QueueChild(context, text, qn::kFERequestExecQns);
}

}  // namespace

// The rows in the order scripts have always found them; names compare
// exactly.
const qnFESystemCommandRow qnFESystemCommandTable[qn::kFESystemCommandCount + 1] = {
    {"if", If},
    {"endif", Endif},
    {"wait", Wait},
    {"next", Next},
    {"keyskip", Keyskip},
    {"exit", Exit},
    {"execfes", ExecFes},
    {"endfes", qn::fesys::EndFes},
    {"reset_frame", ResetFrame},
    {"baseimg", qn::fesys::BaseImage},
    {"execqns", ExecQns},
    {"endqns", qn::fesys::EndQns},
    {"cgreg_init", qn::fesys::CgRegInit},
    {"cgreg", qn::fesys::CgReg},
    {"cgreg_t", qn::fesys::CgRegAny},
    {"cgregnum", qn::fesys::CgRegNum},
    {"cgregmax", qn::fesys::CgRegMax},
    {"cgregtbl", qn::fesys::CgRegTable},
    {"saveexist", qn::fesys::SaveExist},
    {"call", Call},
    {"datasave", qn::fesys::DataSave},
    {"config_open", qn::fesys::ConfigOpen},
    {"automove", qn::fesys::AutoMove},
    {"restoremove", qn::fesys::RestoreMove},
    {"react", qn::fesys::React},
    {"break", Break},
    {"config", qn::fesys::Config},
    {"rand", qn::fesys::Rand},
    {"randtbl", qn::fesys::RandTable},
    {"basebtnpri", qn::fesys::BaseButtonPriority},
    {"send", qn::fesys::Send},
    {"fileexist", qn::fesys::FileExist},
    {"sysvoice", qn::fesys::SysVoice},
    {"strvar", qn::fesys::StrVar},
    {"setstbl", qn::fesys::SetStringTable},
    {"getstbl", qn::fesys::GetStringTable},
    {"getconf", qn::fesys::GetConf},
    {"setconf", qn::fesys::SetConf},
    {"resetactive", qn::fesys::ResetActive},
    {"debug", qn::fesys::Debug},
    {"dbgtime", qn::fesys::DebugTime},
    {"", nullptr},
};

// Goes through the rows in order until one without a handler, so the table must keep its closing
// row, and a null handler further up would hide all rows below it. The handler is tested before
// the name, so an empty word finds nothing. The word must not be null.
const qnFESystemCommandRow* FindFESystemCommand(const char* word) {
  for (const qnFESystemCommandRow* row = qnFESystemCommandTable; row->handler; ++row)
    if (std::strcmp(row->name, word) == 0) return row;
  return nullptr;
}
