// Any bytes as a name from a script or game file: the confined resolution must
// either refuse it or give a path below the base folder, and the Shift-JIS
// path and text helpers must stay inside their buffers whatever the bytes.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "core/util_number.h"
#include "core/util_path.h"
#include "core/util_text.h"
#include "platform/os/fs_path.h"

namespace {

constexpr const char kBase[] = "/nonexistent-qvr-fuzz-base";

void CheckConfinement(const std::string& name) {
  std::string out;
  if (!pf::ResolveConfinedPath(kBase, name, out)) return;
  std::string prefix = std::string(kBase) + "/";
  if (out.compare(0, prefix.size(), prefix) != 0) std::abort();
  for (size_t start = prefix.size(); start <= out.size();) {
    size_t end = out.find('/', start);
    if (end == std::string::npos) end = out.size();
    if (out.compare(start, end - start, "..") == 0 && end - start == 2) std::abort();
    start = end + 1;
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string input(reinterpret_cast<const char*>(data), size);
  CheckConfinement(input);

  // The C-text helpers see the input cut at its first zero, split in two.
  std::string text = input.substr(0, input.find('\0'));
  std::string first = text.substr(0, text.size() / 2), second = text.substr(text.size() / 2);
  size_t capacity = size % 64;
  std::vector<char> buffer(capacity + 1, 'X');
  char* out = buffer.data();

  qn::JoinPath(out, capacity, {first.c_str(), second.c_str()});
  qn::GetFolderPart(out, capacity, text.c_str());
  qn::GetFileNamePart(out, capacity, text.c_str());
  qn::ReplaceAllText(out, capacity, text.c_str(), first.substr(0, 2).c_str(), second.substr(0, 3).c_str());
  qn::SplitTokens(text.c_str(), ",\\ ", out, capacity);
  qn::SplitTokensKeepParens(out, capacity, text.c_str(), ", ");
  qn::MatchFileNameWildcard(first.c_str(), second.c_str());
  qn::FindText(second.c_str(), first.c_str());
  qn::HasExtension(text.c_str());
  if (buffer[capacity] != 'X') std::abort();  // nothing written past the capacity

  std::vector<char> path(text.begin(), text.end());
  path.resize(path.size() + 1 + capacity, '\0');
  qn::ChangeExtension(second.c_str(), path.data(), path.size());
  int used = 0;
  int32_t value = 0;
  qn::ParseInteger(&used, text.c_str(), &value);
  qn::TextToInt64(text.c_str());
  return 0;
}
