#include "platform/os/text_codec.h"

#include <iconv.h>

#include <cerrno>
#include <cstring>

namespace pf {
namespace {

// One converter per direction and thread: iconv descriptors keep state and are
// not safe to share, and opening one per call costs more than converting.
class Converter {
 public:
  Converter(const char* to, const char* from) : cd_(iconv_open(to, from)) {}
  ~Converter() {
    if (cd_ != reinterpret_cast<iconv_t>(-1)) iconv_close(cd_);
  }
  Converter(const Converter&) = delete;
  Converter& operator=(const Converter&) = delete;

  // Converts all of `in`; with `lossy`, each input unit that fails to convert
  // is replaced by `replacement` and skipped (`unit` bytes).
  bool Run(const char* in, size_t in_len, std::string& out, bool lossy, std::string_view replacement, size_t unit) {
    out.clear();
    if (cd_ == reinterpret_cast<iconv_t>(-1)) return false;
    iconv(cd_, nullptr, nullptr, nullptr, nullptr);
    char* src = const_cast<char*>(in);
    size_t src_left = in_len;
    char buffer[1024];
    while (src_left > 0) {
      char* dst = buffer;
      size_t dst_left = sizeof(buffer);
      size_t r = iconv(cd_, &src, &src_left, &dst, &dst_left);
      out.append(buffer, sizeof(buffer) - dst_left);
      if (r != static_cast<size_t>(-1)) continue;
      if (errno == E2BIG) continue;
      if (!lossy) {
        out.clear();
        return false;
      }
      // EILSEQ or EINVAL (a truncated sequence at the end): skip one unit.
      out.append(replacement);
      size_t skip = unit < src_left ? unit : src_left;
      src += skip;
      src_left -= skip;
      iconv(cd_, nullptr, nullptr, nullptr, nullptr);
    }
    char* dst = buffer;
    size_t dst_left = sizeof(buffer);
    iconv(cd_, nullptr, nullptr, &dst, &dst_left);
    out.append(buffer, sizeof(buffer) - dst_left);
    return true;
  }

 private:
  iconv_t cd_;
};

Converter& SjisToUtf8Converter() {
  thread_local Converter c("UTF-8", "CP932");
  return c;
}
Converter& Utf8ToSjisConverter() {
  thread_local Converter c("CP932", "UTF-8");
  return c;
}
Converter& SjisToUtf16Converter() {
  thread_local Converter c("UTF-16LE", "CP932");
  return c;
}
Converter& Utf16ToSjisConverter() {
  thread_local Converter c("CP932", "UTF-16LE");
  return c;
}

}  // namespace

bool SjisToUtf8(std::string_view sjis, std::string& out) {
  return SjisToUtf8Converter().Run(sjis.data(), sjis.size(), out, false, {}, 1);
}

bool Utf8ToSjis(std::string_view utf8, std::string& out) {
  return Utf8ToSjisConverter().Run(utf8.data(), utf8.size(), out, false, {}, 1);
}

bool SjisToUtf16(std::string_view sjis, std::u16string& out) {
  std::string bytes;
  out.clear();
  if (!SjisToUtf16Converter().Run(sjis.data(), sjis.size(), bytes, false, {}, 1)) return false;
  out.resize(bytes.size() / 2);
  std::memcpy(out.data(), bytes.data(), out.size() * 2);
  return true;
}

bool Utf16ToSjis(std::u16string_view utf16, std::string& out) {
  return Utf16ToSjisConverter().Run(reinterpret_cast<const char*>(utf16.data()), utf16.size() * 2, out, false, {}, 2);
}

std::string SjisToUtf8Lossy(std::string_view sjis) {
  std::string out;
  SjisToUtf8Converter().Run(sjis.data(), sjis.size(), out, true, "?", 1);
  return out;
}

std::string Utf8ToSjisLossy(std::string_view utf8) {
  std::string out;
  Utf8ToSjisConverter().Run(utf8.data(), utf8.size(), out, true, "?", 1);
  return out;
}

}  // namespace pf
