// Any bytes as the saved form of a motion set: a restore either refuses them
// with the set unchanged or takes them, and what it took saves again to a
// form of the size it announces that restores to the same form.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "script/script_holder.h"
#include "script/script_object_set.h"

namespace {

// Every name is found; the bytes are no script, so the motions have no
// machine, which keeps each input cheap.
bool AnyMotion(const char*, std::vector<uint8_t>* out) {
  *out = {1, 2, 3, 4};
  return true;
}

std::vector<uint8_t> Saved(const qnScriptObjectSet& set, int32_t now) {
  const int32_t size = set.Serialize(nullptr, now);
  if (size < 8) std::abort();
  std::vector<uint8_t> form(static_cast<size_t>(size));
  if (set.Serialize(form.data(), now) != size) std::abort();
  return form;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  qn::SetScriptFileReader(AnyMotion);
  qnScriptObjectSet set;
  static const std::vector<uint8_t> kNothing = {0};
  if (set.Add(nullptr, nullptr, "mot/keep.mot", 0, 0, 9, 1, 0) == 0) std::abort();
  if (!set.Restore(size ? data : kNothing.data(), size, 1000)) {
    if (set.size() != 1 || !set.HasName("keep.mot")) std::abort();
  } else {
    const std::vector<uint8_t> form = Saved(set, 1000);
    qnScriptObjectSet copy;
    if (!copy.Restore(form.data(), form.size(), 1000) || Saved(copy, 1000) != form) std::abort();
    copy.Destroy();
  }
  set.Destroy();
  return 0;
}
