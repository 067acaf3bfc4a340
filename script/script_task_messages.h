// The messages of the script task (type 12) that are its own: the external
// debugger's commands (138-145), script control and queries (147-153) and
// the events (209-216, 218), with the records they carry. The numbers every
// layer sends it (135-137, 146, 281, 347) are in task/task_numbers.h.
#pragma once

#include <cstdint>

#include "script/expr_lexer.h"
#include "task/task_message_range.h"
#include "task/task_message_type.h"

// X(name, number): each message of the list once; the list makes the constants.
// clang-format off
#define QN_SCRIPT_TASK_MESSAGES(X)                                                                                   \
  X(kScriptMsgDataArea, 138)                 /* p2 -> pointer: the machine's data area */                            \
  X(kScriptMsgSymbolFirst, 139)              /* p2 -> qnScriptSymbolRecord */                                        \
  X(kScriptMsgSymbolSecond, 140)             /* p2 -> qnScriptSymbolRecord */                                        \
  X(kScriptMsgBreakCallback, 141)            /* p1 = context, p2 = function */                                       \
  X(kScriptMsgSourceLine, 142)               /* p1 -> out line, p2 -> out source name */                             \
  X(kScriptMsgSymbolValue, 143)              /* p2 -> qnScriptSymbolRecord */                                        \
  X(kScriptMsgConvertAddress, 144)           /* p1 = direction, p2 -> address word */                                \
  X(kScriptMsgBreakpoints, 145)              /* p2 = breakpoint list */                                              \
  X(kScriptMsgEventNow, 147)                 /* p2 -> qnScriptEvent, delivered at once; out = the script's answer */ \
  X(kScriptMsgEventQueued, 148)              /* p2 -> qnScriptEvent, delivered at the next update */                 \
  X(kScriptMsgMachine, 149)                  /* p2 -> pointer: the task's byte-code machine */                       \
  X(kScriptMsgSceneAndNames, 150)            /* p1, p2 -> pointers: scene data and name list */                      \
  X(kScriptMsgExprContext, 151)              /* p2 -> pointer: expression context */                                 \
  X(kScriptMsgStringTable, 152)              /* p2 -> pointer: string variables */                                   \
  X(kScriptMsgStringsChanged, 153)           /* p1 = clear, p2 -> out flag */                                        \
  X(kScriptMsgEventBlock, 218)               /* p1 = event code, p2 -> qnScriptEventBlock */
// clang-format on
QN_DEFINE_TASK_MESSAGES(kScriptTaskMessages, QN_SCRIPT_TASK_MESSAGES)

namespace qn {
// The numbered events, delivered at once; those of the second range carry a
// value in p2. The network task labels its events with them too.
inline constexpr TaskMessageRange kNumberedEventMessageRange{209, 216};
inline constexpr TaskMessageRange kNumberedEventWithValueMessageRange{211, 215};
}  // namespace qn

// A symbol's type in the record below, in the script compiler's numbering of
// types (the expression lexer's constants share it). The value query reads a
// symbol by it; other codes leave the value as it is.
enum qnScriptSymbolType : int32_t {
  kScriptSymbolOffset = 8,                         // the value is the symbol's own offset
  kScriptSymbolNoValue = 9,                        // the value is 0
  kScriptSymbolInteger = qn::kLexTypeInteger,      // 32-bit
  kScriptSymbolCharacter = qn::kLexTypeCharacter,  // signed byte
  kScriptSymbolByte = 40,                          // unsigned byte
  kScriptSymbolShort = 41,                         // signed 16-bit
  kScriptSymbolUnsignedShort = 42,                 // unsigned 16-bit
  // Two more of the compiler's 32-bit integer types, read as the one above.
  kScriptSymbolIntegerSecond = 43,
  kScriptSymbolIntegerThird = 44,
  kScriptSymbolFloat = qn::kLexTypeFloat,  // the bits are copied
};

// The record of the symbol queries (messages 139, 140, 143).
struct qnScriptSymbolRecord {
  int32_t address;  // bit 30: host block; else data area or heap
  uint8_t reserved0[4];
  uint8_t type_code;  // qnScriptSymbolType
  uint8_t address_only;
  uint8_t reserved1[138];
  int32_t value;
  int32_t local;  // data-area addresses are relative to argBase
};
static_assert(sizeof(qnScriptSymbolRecord) == 156);

// The block message 218 hands over: its bytes reach the script as a copy in
// the script's heap.
struct qnScriptEventBlock {
  const void* data;
  uint32_t size;
};
