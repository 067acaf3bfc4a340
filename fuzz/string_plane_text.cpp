// The string plane's setup block (message 85) followed by message text as a
// script supplies it: the block is judged, the text laid out with markup,
// ruby and kinsoku, aligned and timed. Nothing may fault, the records never
// pass the capacity, and every ruby record names a base before it.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "task/string_plane_setup.h"
#include "task/string_plane_text.h"

namespace {

constexpr size_t kMaxPlaneText = 4096;
// Far below the 65,535 a block may ask for: each input stays fast.
constexpr int32_t kMaxFuzzCapacity = 2048;

void Check(const qnStringPlaneText& text) {
  if (text.count() < 0 || text.count() > text.capacity()) std::abort();
  for (int32_t i = 0; i < text.count(); ++i) {
    const qnStringGlyph& record = text.records()[static_cast<size_t>(i)];
    if (record.ruby && (record.base < 0 || record.base >= i)) std::abort();
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < sizeof(qnStringPlaneSetup)) return 0;
  qnStringPlaneSetup setup;
  std::string why;
  if (!ReadStringPlaneSetup(data, &setup, &why)) return 0;
  setup.capacity = std::min(setup.capacity, kMaxFuzzCapacity);
  std::string rest(reinterpret_cast<const char*>(data + sizeof setup), std::min(size - sizeof setup, kMaxPlaneText));
  // A 0 ends the text a script hands over: the rest goes in a second append.
  const size_t cut = rest.find('\0');
  const std::string first = rest.substr(0, cut);
  const std::string second = cut == std::string::npos ? std::string() : rest.substr(cut + 1);

  qnStringPlaneText text;
  text.Setup(setup);
  text.Clear();
  text.set_bracket_indent_option(setup.unused[0] & 1);
  text.AppendText(first.c_str());
  Check(text);
  text.AppendMessageMark();
  text.AppendText(second.c_str());
  Check(text);
  text.AlignLines(1);
  text.AlignLines(2);
  text.AssignRevealTimes(setup.unused[1], 0xFFFFFFF0u, 60);
  Check(text);
  return 0;
}
