#include "script/natives_text_codes.h"

#include <algorithm>
#include <cstddef>

#include "core/util_text.h"

namespace qn {
namespace {

// Calls fn(code) for each character, up to `limit` characters; a lead byte
// whose trail lies past the text counts as a single byte.
template <typename Fn>
void ForEachCode(std::string_view text, size_t limit, Fn&& fn) {
  const size_t end = std::min(text.find('\0'), text.size());
  size_t i = 0;
  for (size_t n = 0; i < end && n < limit; ++n) {
    const char pair[3] = {text[i], i + 1 < end ? text[i + 1] : '\0', '\0'};
    if (IsDoubleByteChar(pair)) {
      fn(static_cast<int16_t>(GetCharCode(pair)));
      i += 2;
    } else {
      fn(static_cast<int16_t>(static_cast<signed char>(text[i])));
      i += 1;
    }
  }
}

}  // namespace

int32_t ToTextCodes(std::string_view text, uint16_t (&codes)[kTextCodeLimit + 1]) {
  int32_t count = 0;
  ForEachCode(text, kTextCodeLimit, [&](int16_t code) { codes[count++] = static_cast<uint16_t>(code); });
  codes[count] = 0;
  return count;
}

void ToTextCodes(std::string_view text, std::vector<int16_t>* codes) {
  codes->clear();
  ForEachCode(text, text.size(), [&](int16_t code) { codes->push_back(code); });
  codes->push_back(0);
}

}  // namespace qn
