// Any bytes as a task-tree state: the reader either refuses them or returns
// records that all lie inside the input.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "task/task_state_file.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  qnTaskStateImage image;
  if (ParseTaskState(data, size, &image) != qnTaskStateError::kOk) {
    if (!image.records.empty()) std::abort();
    return 0;
  }
  uint64_t bytes = kTaskStateHeaderSize;
  for (size_t i = 0; i < image.records.size(); ++i) {
    const qnTaskStateRecord& r = image.records[i];
    if (r.extra_offset + uint64_t{r.extra_size} > size) std::abort();
    if (r.parent_index >= static_cast<int32_t>(i)) std::abort();
    bytes += 60 + uint64_t{r.extra_size};
  }
  if (bytes != size) std::abort();
  return 0;
}
