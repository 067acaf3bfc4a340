// Argument forms object commands share: a range of values ("[first-last]",
// "[n]" or one value) and an item form ("FLAG.n:v", "DATE_Y:v", ...).
#pragma once

#include <cstdint>

class qnFEScriptContext;

struct qnFEItemSpec {
  int32_t kind;    // 0 a flag, 3 to 7 year, month, day, hour, minute
  int32_t number;  // the flag number (the part after '.')
  int32_t value;   // the part after ':'
};

namespace qn::fe {

// Each part is an expression of the context; a first value alone gives a
// range of that one value.
void ParseRange(qnFEScriptContext* context, const char* text, int32_t* first, int32_t* last);
// false for a key not in the list.
bool ParseItemSpec(qnFEScriptContext* context, const char* text, qnFEItemSpec* spec);

}  // namespace qn::fe
