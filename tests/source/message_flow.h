// Where messages go in the tree's code, found from what the code does
// rather than from a list of names: which functions take a message, and at
// which parameter, and every place a constant stands as a message.
//
// A message is what the task tree's record carries as its type
// (qnTaskMessage's third field) and what a window procedure takes between
// its window and its WPARAM (a UINT before a WPARAM, as in PostMessage and
// every dialog procedure). A function takes a message at a parameter when
// it passes that parameter on where a message goes: into the record, or to
// a function that takes a message there. So qnTaskBase::Send, which fills
// the record, takes one; so does every helper that hands its parameter to
// Send, to Ask, to any such helper in turn (ToInput, ToPlane, Forward, a
// UI script's Send(target, type)), however it is named and wherever it is
// written, and the handler a message is handed to (HandleMessage, and the
// helpers it passes its type on to). Then a constant stands as a message
// where a call passes it at such a parameter, where the record is given
// it, where a template that sends its first argument takes it
// (SendValueNative<kPlaneMsgShow>), and where a function compares its
// message with it (case kButtonMsgEnable:, type == kPlaneMsgOrigin).
#pragma once

#include <map>
#include <set>
#include <string>
#include <vector>

#include "tests/source/source_tree.h"

namespace qvrtest {

struct MessageUse {
  std::string path;      // the file
  size_t offset = 0;     // where in it
  std::string argument;  // as written, unqualified: "kPlaneMsgShow", "281"
  bool window = false;   // a window message (else a task message)
  bool sent = false;     // passed on (a call, the record); else compared on receipt
};

struct MessageFlow {
  std::vector<MessageUse> uses;
  // Each function that takes a message, "Name(types)" with the parameter's
  // index: "ToInput(int32_t,intptr_t,intptr_t,intptr_t,intptr_t*) 0".
  std::set<std::string> message_parameters;
};

// `included_headers` is IncludedHeaders(files).
MessageFlow FindMessageFlow(const std::vector<SourceFile>& files,
                            const std::map<std::string, std::set<std::string>>& included_headers);

}  // namespace qvrtest
