// The messages of the UI-script task (type 34, "FE Script"), 282 to 290, and
// the records some of them carry by address in p1. Texts go by address too.
// Compiled scripts steer the task with them (their natives), and a UI-script
// task starts its child UI scripts with them; the task answers them as
// handled (0) whatever the result.
#pragma once

#include <cstdint>

#include "task/task_message_type.h"
#include "task/task_numbers.h"

// X(name, number): each message of the list once; the list makes the constants.
// clang-format off
#define QN_FE_SCRIPT_MESSAGES(X)                                                                     \
  X(kFEScriptMsgCreateContext, 282)  /* p2 = the expression context (qnExprContext*, may be null) */ \
  X(kFEScriptMsgLoadFile, 283)       /* p2 = the resolved file path */                               \
  X(kFEScriptMsgStart, 284)                                                                          \
  X(kFEScriptMsgImageList, 285)      /* p2 = the image-list task id */                               \
  X(kFEScriptMsgJumpToBlock, 286)    /* p2 = block name */                                           \
  X(kFEScriptMsgSaveObject, 287)     /* p2 = the value of _SAVEOBJ_ */                               \
  X(kFEScriptMsgRunEvent, 288)       /* p1 -> qnFEScriptObjectRef or null, p2 = event name */        \
  X(kFEScriptMsgDefineObjects, 289)  /* p1 -> qnFEScriptDefineBlock, p2 = object type */             \
  X(kFEScriptMsgParameterLine, 290)  /* p1 = parameter header line, p2 = value line */
// clang-format on
QN_DEFINE_TASK_MESSAGES(kFeScriptMessages, QN_FE_SCRIPT_MESSAGES)

// An object element named in a message (288) and in the focus requests.
struct qnFEScriptObjectRef {
  char name[32];  // NUL-terminated within the field
  int32_t index;
};
static_assert(sizeof(qnFEScriptObjectRef) == 36);

// Message 289: count objects under one name.
struct qnFEScriptDefineBlock {
  char name[32];
  int32_t count;
};
static_assert(sizeof(qnFEScriptDefineBlock) == 36);
