// Object references in a UI script: a name, optionally followed by an
// element index in square brackets ("btn", "btn[2]", "btn[#5+1]").
#pragma once

#include <string>

class qnFEScriptSource;

namespace qn::fe {

// Splits the reference into its name (up to the first space or '[') and its
// index text (up to the ']'; "-1", meaning every element, without
// brackets). The index text is an expression for the caller to evaluate.
// Double-byte characters are stepped over whole: the trail byte of "ー"
// (81 5B) is no '['. 0, reported through the source, when a '[' is not
// closed.
int SplitObjectReference(const char* text, std::string* name, std::string* index_text,
                         const qnFEScriptSource* reporter);

}  // namespace qn::fe
