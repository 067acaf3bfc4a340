// The tasks registered with the input task to receive input, in the order
// input is offered to them: falling priority, and equal priorities in the
// order they came in. A screen may register tens of thousands of buttons,
// and the input task looks a receiver up by its task id for every message
// about it and for every receiver a click passes: registering, finding,
// moving and removing a receiver each cost at most a logarithm of the count.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <list>
#include <map>
#include <unordered_map>
#include <vector>

namespace qn {

struct InputReceiver {
  int32_t task_id = 0;
  int32_t priority = 0;
  int32_t device_mask = 0;
  int32_t rect[4] = {};  // left, top, right, bottom; empty: everywhere
  int32_t hover = 0;
  int32_t enabled = 1;
  std::vector<uint8_t> mask;  // rows of (width + 7) / 8 bytes
  int32_t mask_width = 0;
  int32_t mask_height = 0;
};

class InputReceiverList {
 public:
  InputReceiverList() = default;
  InputReceiverList(const InputReceiverList&) = delete;
  InputReceiverList& operator=(const InputReceiverList&) = delete;

  // Places the receiver after every receiver of its priority. A task may be
  // registered more than once; each registration is a receiver of its own.
  void Insert(InputReceiver receiver);
  // The task's receiver that input reaches first, or null.
  InputReceiver* Find(int32_t task_id);
  // Removes every receiver of the task.
  void Erase(int32_t task_id);
  // The task's first receiver takes the priority and goes after every
  // receiver of it, as if registered now. false when the task has none.
  bool SetPriority(int32_t task_id, int32_t priority);

  size_t size() const { return by_task_.size(); }
  // Calls visit(receiver) for every receiver in order. The visit must not
  // add or remove receivers.
  template <typename Visit>
  void ForEach(Visit&& visit) {
    for (auto& [priority, bucket] : buckets_)
      for (Entry& entry : bucket) visit(entry.receiver);
  }
  // The task ids in order, for a walk whose steps may change the list.
  std::vector<int32_t> TaskIds() const;
  // The task id of the receiver at that place in the order (a walk from the
  // first: for tests and the debug view).
  int32_t TaskIdAt(size_t place) const;
  // Priority comparisons made while placing receivers.
  uint64_t priority_comparisons() const { return priority_comparisons_; }

 private:
  struct Entry {
    InputReceiver receiver;
    uint64_t arrival;  // orders the registrations of one task
  };
  using Bucket = std::list<Entry>;
  // Falling priority; counts what it compares.
  struct Falling {
    uint64_t* comparisons;
    bool operator()(int32_t a, int32_t b) const {
      ++*comparisons;
      return a > b;
    }
  };
  using Buckets = std::map<int32_t, Bucket, Falling>;
  struct Place {
    Buckets::iterator bucket;
    Bucket::iterator entry;
  };

  // The task's place that input reaches first; by_task_.end() when none.
  std::unordered_multimap<int32_t, Place>::iterator First(int32_t task_id);
  // Takes the entry out of its bucket, dropping a bucket left empty.
  void Unlink(const Place& place);

  uint64_t priority_comparisons_ = 0;
  uint64_t arrivals_ = 0;
  Buckets buckets_{Falling{&priority_comparisons_}};
  std::unordered_multimap<int32_t, Place> by_task_;
};

}  // namespace qn
