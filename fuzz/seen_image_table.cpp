// Any bytes as the seen tree's flat form and as a gallery blob. A form that
// reads must serialize to a form that reads back to the same bytes; blob
// walks stay inside the blob and end.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "script/seen_image_table.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  qnSeenImageTable table;
  if (table.ReadSeen(data, size) == 1) {
    const std::vector<uint8_t> form = table.SerializeSeen();
    qnSeenImageTable copy;
    // An empty tree's form is empty but still a form (a null one is none).
    static const uint8_t kNoRecords = 0;
    if (copy.ReadSeen(form.empty() ? &kNoRecords : form.data(), form.size()) != 1 || copy.SerializeSeen() != form)
      std::abort();
  }

  table.SetTable(data, size);
  std::string value;
  for (int32_t number = 0; number < 4; ++number) {
    table.CopyValueByNumber(number, 0, &value);
    table.CountSeenValuesByNumber(number);
  }
  table.GetEntryNumber("a");
  table.MarkEntrySeen(0, "a");
  return 0;
}
