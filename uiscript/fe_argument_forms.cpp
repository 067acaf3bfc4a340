/*
 * Splits command arguments into parts by their punctuation and has the script context evaluate
 * each part as an expression. Both parsers treat null text as empty.
 */
#include "uiscript/fe_argument_forms.h"

#include <cstring>
#include <string>
#include <string_view>

#include "uiscript/fe_script_context.h"

namespace qn::fe {

namespace {

// An empty part counts as 0 without being evaluated. The copy is needed because a view into the
// middle of the text has no NUL at its end.
int32_t Value(qnFEScriptContext* context, std::string_view text) {
  return text.empty() ? 0 : context->EvaluateText(std::string(text).c_str());
}

struct ItemKey {
  const char* key;
  int32_t kind;
};
constexpr ItemKey kItemKeys[] = {{"FLAG", 0},   {"DATE_Y", 3}, {"DATE_M", 4},
                                 {"DATE_D", 5}, {"DATE_H", 6}, {"DATE_N", 7}};

}  // namespace

void ParseRange(qnFEScriptContext* context, const char* text, int32_t* first, int32_t* last) {
  const std::string_view all = text ? text : "";
  if (all.empty() || all[0] != '[') {
    *first = *last = Value(context, all);
    return;
  }
  std::string_view inside = all.substr(1);
  // Without a closing bracket the rest of the text is used. For "[-3-5]" the inside is "-3-5"; the
  // search for the separator starts at index 1 and finds the second dash, giving -3 and 5.
  inside = inside.substr(0, inside.find(']'));
  // The separator is a '-' after the first expression has begun, so a
  // first value may be negative.
  const size_t dash = inside.size() > 1 ? inside.find('-', 1) : std::string_view::npos;
  *first = Value(context, inside.substr(0, dash));
  *last = dash == std::string_view::npos ? *first : Value(context, inside.substr(dash + 1));
}

bool ParseItemSpec(qnFEScriptContext* context, const char* text, qnFEItemSpec* spec) {
  const std::string_view all = text ? text : "";
  const size_t key_end = all.find_first_of(".:");
  const std::string_view key = all.substr(0, key_end);
  std::string_view dot_part;
  std::string_view colon_part;
  const size_t colon = all.find(':');
  // A '.' counts only when it comes before any ':'. In "FLAG.12:3" the separators are at 4 and 7,
  // so the number is the two characters "12" and the value is "3".
  if (key_end != std::string_view::npos && all[key_end] == '.')
    dot_part = all.substr(key_end + 1, colon == std::string_view::npos ? std::string_view::npos : colon - key_end - 1);
  if (colon != std::string_view::npos) colon_part = all.substr(colon + 1);
  for (const ItemKey& row : kItemKeys) {
    if (key != row.key) continue;
    spec->kind = row.kind;
    spec->number = row.kind == 0 ? Value(context, dot_part) : 0;
    spec->value = Value(context, colon_part);
    return true;
  }
  // An unknown key leaves *spec as it was.
  return false;
}

}  // namespace qn::fe
