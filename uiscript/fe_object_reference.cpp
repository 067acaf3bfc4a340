/*
 * Cuts a reference into name and index text by scanning whole characters, so no trail byte is
 * taken for a bracket, and leaves the index unevaluated.
 */
#include "uiscript/fe_object_reference.h"

#include "core/util_text.h"
#include "uiscript/fe_error_texts.h"
#include "uiscript/fe_format.h"
#include "uiscript/fe_script_source.h"

namespace qn::fe {
namespace {

// The position of the first single-byte character c at or after p, or null.
const char* FindChar(const char* p, char c, char stop) {
  while (*p) {
    const size_t n = CharLength(p);
    if (n == 1 && (*p == c || *p == stop)) return p;
    p += n;
  }
  return nullptr;
}

}  // namespace

int SplitObjectReference(const char* text, std::string* name, std::string* index_text,
                         const qnFEScriptSource* reporter) {
  if (name) name->clear();
  if (index_text) index_text->clear();
  if (!text) return 0;
  const char* end = FindChar(text, '[', ' ');
  if (!end) end = text + std::char_traits<char>::length(text);
  if (name) name->assign(text, end);
  // A space ends the reference too, so "btn [2]" gives the name "btn" and the index "-1".
  if (*end != '[') {
    if (index_text) *index_text = "-1";
    return 1;
  }
  // The NUL stands for no second stop character: the scan loop ends before it could match. On
  // failure the name is already filled in.
  const char* close = FindChar(end + 1, ']', '\0');
  if (!close) {
    if (reporter) reporter->ReportError(fe_message::kBadObjectReference, Quote(text).c_str());
    return 0;
  }
  if (index_text) index_text->assign(end + 1, close);
  return 1;
}

}  // namespace qn::fe
