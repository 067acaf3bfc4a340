// Any bytes as both saved blobs of a name list. What is restored must save
// again to a blob that restores to the same lists, and lookups stay inside
// the entries.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "script/name_list.h"

namespace {

std::vector<uint8_t> Ordered(const qnNameList& list, std::vector<uint8_t>* keyed) {
  size_t k = 0, o = 0;
  list.Serialize(nullptr, &k, nullptr, &o);
  std::vector<uint8_t> ordered(o);
  keyed->assign(k, 0);
  list.Serialize(keyed->data(), nullptr, ordered.data(), nullptr);
  return ordered;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // The first byte splits the input into the keyed and the ordered blob.
  if (size == 0) return 0;
  const size_t split = size_t(data[0]) * (size - 1) / 255;
  const uint8_t* blob = data + 1;
  qnNameList list;
  list.Restore(blob, split, blob + split, size - 1 - split);

  std::vector<uint8_t> keyed;
  const std::vector<uint8_t> ordered = Ordered(list, &keyed);
  static const uint8_t kNone = 0;
  qnNameList copy;
  copy.Restore(keyed.empty() ? &kNone : keyed.data(), keyed.size(), ordered.empty() ? &kNone : ordered.data(),
               ordered.size());
  std::vector<uint8_t> keyed_again;
  if (Ordered(copy, &keyed_again) != ordered || keyed_again != keyed) std::abort();

  char name[32], text[64];
  int32_t value = 0;
  for (uint32_t index : {0u, 1u, 0xFFFFFFFFu}) {
    list.GetOrdered(index, name, &value);
    if (std::strlen(name) > qnNameList::kMaxNameBytes) std::abort();
    if (list.GetText(index, 5, 1, text) && std::strlen(text) > qnNameList::kMaxTextBytes) std::abort();
  }
  return 0;
}
