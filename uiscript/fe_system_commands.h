// The system commands of UI scripts (table A): a line whose first word is
// not an object is looked up here by that word, exactly (case counts). A
// handler returns the line result; one that moves the run writes the block
// name and/or the line index and sets jumped.
#pragma once

#include <cstdint>

class qnFEScriptContext;

using qnFESystemCommandHandler = int32_t (*)(qnFEScriptContext* context, char* block, int32_t* line, const char* text,
                                             int32_t* jumped);

struct qnFESystemCommandRow {
  char name[16];
  qnFESystemCommandHandler handler;  // null ends the table
};

namespace qn {
// Rows before the empty row that ends the table.
inline constexpr int32_t kFESystemCommandCount = 41;
}  // namespace qn

extern const qnFESystemCommandRow qnFESystemCommandTable[qn::kFESystemCommandCount + 1];

// The row named by the word, or null.
const qnFESystemCommandRow* FindFESystemCommand(const char* word);
