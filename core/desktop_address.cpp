/*
 * Checks run from cheap to costly: JudgeAddress tests the raw Shift-JIS bytes for control
 * characters and scheme, converts to UTF-8, and only then examines a mail's query on the converted
 * text. The first failing test names the refusal, and the converted text reaches the caller only
 * when every test passes.
 */
#include "core/desktop_address.h"

#include "platform/os/ascii_case.h"
#include "platform/os/text_codec.h"

namespace qn {
namespace {

constexpr std::string_view kMailScheme = "mailto:";

// The fields of a mail address that only fill in the mail.
constexpr std::string_view kMailFillFields[] = {"to", "cc", "bcc", "subject", "body", "in-reply-to"};

bool IsAsciiLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// %XX turned into its byte; a '%' without two hex digits stays as it is.
std::string PercentDecoded(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    // Both digits must lie inside the text, so "%4" at the end stays as written. "%41" has size 3,
    // 0 + 2 < 3 holds, and 4 * 16 + 1 gives 65, 'A'.
    const int high = text[i] == '%' && i + 2 < text.size() ? HexValue(text[i + 1]) : -1;
    const int low = high >= 0 ? HexValue(text[i + 2]) : -1;
    if (low >= 0) {
      out += static_cast<char>(high * 16 + low);
      // Skips the two digits, so output is never decoded again: "%2541" becomes "%41", not "A".
      i += 2;
    } else {
      out += text[i];
    }
  }
  return out;
}

bool IsMailFillField(std::string_view name) {
  for (const std::string_view field : kMailFillFields) {
    if (pf::EqualIgnoringAsciiCase(name, field)) return true;
  }
  return false;
}

// The query of a mail address as written: a field whose %-decoded name is
// not one that fills in the mail.
bool QueryHasOtherField(std::string_view address) {
  const size_t query = address.find('?');
  if (query == std::string_view::npos) return false;
  std::string_view rest = address.substr(query + 1);
  // Each turn takes one field off the query.
  while (true) {
    const size_t end = rest.find_first_of("&;");
    const std::string_view field = rest.substr(0, end);
    const std::string_view name = field.substr(0, field.find('='));
    // Empty fields, as in "a&&b", are passed over. A field without '=' counts as a name in full,
    // since substr with npos takes everything.
    if (!field.empty() && !IsMailFillField(PercentDecoded(name))) return true;
    if (end == std::string_view::npos) return false;
    // The npos test above must come first: npos + 1 wraps to 0, which would remove nothing and
    // loop forever.
    rest.remove_prefix(end + 1);
  }
}

}  // namespace

bool HasAddressScheme(std::string_view text) {
  const size_t colon = text.find(':');
  // The colon < 2 test also guarantees that text[0] exists.
  if (colon == std::string_view::npos || colon < 2 || !IsAsciiLetter(text[0])) return false;
  for (size_t i = 1; i < colon; ++i) {
    const char c = text[i];
    if (!IsAsciiLetter(c) && !(c >= '0' && c <= '9') && c != '+' && c != '-' && c != '.') return false;
  }
  return true;
}

bool IsOpenableAddress(std::string_view text) {
  for (const std::string_view scheme : {std::string_view("http://"), std::string_view("https://"), kMailScheme}) {
    if (pf::StartsWithIgnoringAsciiCase(text, scheme) && text.size() > scheme.size()) return true;
  }
  return false;
}

bool HasControlCharacter(std::string_view text) {
  for (const char c : text) {
    // Where char is signed, Shift-JIS bytes from 0x80 up are negative and would pass as control
    // characters without the cast.
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) return true;
  }
  return false;
}

bool MailAddressMayAttachAFile(std::string_view address) {
  if (!pf::StartsWithIgnoringAsciiCase(address, kMailScheme)) return false;
  // The second reading catches encoded separators: "mailto:a%3Fattach=x" has a query only once
  // decoded. It also means that "?subject=x%26y" is refused, because decoding splits off a field
  // "y".
  return QueryHasOtherField(address) || QueryHasOtherField(PercentDecoded(address));
}

OpenRefusal JudgeAddress(std::string_view address, std::string& utf8) {
  // Clears the output before anything is read, so `address` must not be a view into `utf8`.
  utf8.clear();
  if (HasControlCharacter(address)) return OpenRefusal::kControlCharacters;
  if (!IsOpenableAddress(address)) return OpenRefusal::kNotWebOrMail;
  std::string text;
  if (!pf::SjisToUtf8(address, text)) return OpenRefusal::kNotText;
  if (MailAddressMayAttachAFile(text)) return OpenRefusal::kMailAttachment;
  utf8 = std::move(text);
  return OpenRefusal::kNone;
}

}  // namespace qn
