// Message text with markup as a script supplies it, under a style taken from
// the first bytes: the layout must never fault, and laying the text out in
// two appends must give exactly the records of one layout of the whole text.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "graphics/text_layout.h"

namespace {

constexpr size_t kStyleBytes = 6;
constexpr size_t kMaxText = 4096;

bool Lead(unsigned char c) { return (c >= 0x81 && c <= 0x9F) || (c >= 0xE0 && c <= 0xEF); }
bool Trail(unsigned char c) { return (c >= 0x40 && c <= 0x7E) || (c >= 0x80 && c <= 0xFC); }

void ApplyStyle(qnTextLayout& layout, const uint8_t* s) {
  qnTextStyle& st = layout.PendingStyle();
  st.markup_applied = s[0] & 1;
  st.markup_recognised = (s[0] >> 1) & 1;
  st.kinsoku = (s[0] >> 2) & 1;
  st.bracket_indent = (s[0] >> 3) & 1;
  st.free_spaces = (s[0] >> 4) & 1;
  st.vertical_placement = (s[0] >> 5) & 3;
  st.char_delay = s[0] >> 7;
  st.page_width = 8 + s[1] * 4;
  st.page_height = 8 + s[2] * 4;
  st.char_spacing = static_cast<int8_t>(s[3]) / 32;
  st.line_spacing = static_cast<int8_t>(s[4]) / 32;
  st.margin_left = s[5] & 7;
  st.margin_right = (s[5] >> 3) & 7;
  st.margin_top = (s[5] >> 6) & 3;
  st.sizes[2] = 8 + (s[1] & 15);
  layout.ActivateStyle();
}

// Places where the text may be cut without cutting a character, a command or
// a ruby group: right after a double-byte character outside brackets.
std::vector<size_t> CleanCuts(const std::string& text, bool markup) {
  std::vector<size_t> cuts;
  bool in_group = false;
  bool after_backslash = false;
  for (size_t i = 0; i < text.size();) {
    auto c = static_cast<unsigned char>(text[i]);
    bool pair = Lead(c) && i + 1 < text.size() && Trail(static_cast<unsigned char>(text[i + 1]));
    size_t n = pair ? 2 : 1;
    if (markup && !after_backslash) {
      if (c == '[' && !in_group)
        in_group = true;
      else if (c == ']' && in_group)
        in_group = false;
    }
    bool escaping = markup && !after_backslash && c == '\\';
    if (pair && !in_group && !after_backslash) cuts.push_back(i + 2);
    after_backslash = escaping;
    i += n;
  }
  return cuts;
}

void Fail() { std::abort(); }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < kStyleBytes + 1) return 0;
  std::string text(reinterpret_cast<const char*>(data + kStyleBytes + 1), std::min(size - kStyleBytes - 1, kMaxText));
  for (char& c : text) {
    if (c == '\0') c = ' ';
  }
  qnTextLayout whole;
  ApplyStyle(whole, data);
  whole.AppendText(text.c_str());
  whole.UpdateIfDirty();
  std::vector<char> plain(text.size() + 1);
  if (whole.GetPlainText(plain.data(), plain.size()) != 1) Fail();

  bool markup = whole.ActiveStyle().markup_applied || whole.ActiveStyle().markup_recognised;
  std::vector<size_t> cuts = CleanCuts(text, markup);
  if (cuts.empty()) return 0;
  size_t cut = cuts[data[kStyleBytes] % cuts.size()];
  qnTextLayout parts;
  ApplyStyle(parts, data);
  parts.AppendText(text.substr(0, cut).c_str());
  parts.UpdateIfDirty();
  parts.AppendText(text.substr(cut).c_str());
  parts.UpdateIfDirty();
  if (parts.CharCount() != whole.CharCount()) Fail();
  for (size_t i = 0; i < whole.CharCount(); ++i) {
    const qnLayoutChar& a = *whole.GetChar(i);
    const qnLayoutChar& b = *parts.GetChar(i);
    if (a.code != b.code || a.page != b.page || a.x != b.x || a.y != b.y || a.width != b.width || a.size != b.size ||
        a.ruby_group != b.ruby_group || a.reveal_time != b.reveal_time) {
      Fail();
    }
  }
  return 0;
}
