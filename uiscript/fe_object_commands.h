// The object commands of UI scripts (table B): a line whose first word names
// an object gives its second word, the command, to this table. Rows are
// looked up in order by exact (case-sensitive) name; a word no row names is
// tried as a named motion of the script. Every handler answers 0: a missing
// object, a wrong type or a missing required argument makes it do nothing.
#pragma once

#include <cstdint>

class qnFEScriptContext;

// The element index is -1 for every element of an array.
using qnFEObjectCommandHandler = int32_t (*)(qnFEScriptContext* context, const char* text, const char* name,
                                             int32_t index);

struct qnFEObjectCommandRow {
  char name[16];
  qnFEObjectCommandHandler handler;  // null ends the table
};

extern const qnFEObjectCommandRow qnFEObjectCommandTable[];

// The row named by the word, or null.
const qnFEObjectCommandRow* FindFEObjectCommand(const char* word);
