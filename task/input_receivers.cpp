#include "task/input_receivers.h"

#include <iterator>
#include <utility>

namespace qn {

void InputReceiverList::Insert(InputReceiver receiver) {
  // A map of the priorities in use holds one list per priority: a newcomer
  // goes at the end of its list, after a search among the priorities alone.
  const int32_t priority = receiver.priority;
  const auto bucket = buckets_.try_emplace(priority).first;
  const auto entry = bucket->second.insert(bucket->second.end(), Entry{std::move(receiver), arrivals_++});
  by_task_.emplace(entry->receiver.task_id, Place{bucket, entry});
}

std::unordered_multimap<int32_t, InputReceiverList::Place>::iterator InputReceiverList::First(int32_t task_id) {
  auto [it, end] = by_task_.equal_range(task_id);
  auto first = it == end ? by_task_.end() : it;
  // A task registered more than once: the registration with the higher
  // priority, or of the same priority the earlier one, comes first.
  for (; it != end; ++it) {
    const Entry& a = *it->second.entry;
    const Entry& b = *first->second.entry;
    if (a.receiver.priority > b.receiver.priority ||
        (a.receiver.priority == b.receiver.priority && a.arrival < b.arrival))
      first = it;
  }
  return first;
}

InputReceiver* InputReceiverList::Find(int32_t task_id) {
  const auto it = First(task_id);
  return it == by_task_.end() ? nullptr : &it->second.entry->receiver;
}

void InputReceiverList::Unlink(const Place& place) {
  place.bucket->second.erase(place.entry);
  if (place.bucket->second.empty()) buckets_.erase(place.bucket);
}

void InputReceiverList::Erase(int32_t task_id) {
  const auto [begin, end] = by_task_.equal_range(task_id);
  for (auto it = begin; it != end; ++it) Unlink(it->second);
  by_task_.erase(begin, end);
}

bool InputReceiverList::SetPriority(int32_t task_id, int32_t priority) {
  const auto it = First(task_id);
  if (it == by_task_.end()) return false;
  Place& place = it->second;
  const auto bucket = buckets_.try_emplace(priority).first;
  // A splice moves the entry without copying it; every place stays valid.
  bucket->second.splice(bucket->second.end(), place.bucket->second, place.entry);
  if (place.bucket != bucket && place.bucket->second.empty()) buckets_.erase(place.bucket);
  place.bucket = bucket;
  place.entry->receiver.priority = priority;
  place.entry->arrival = arrivals_++;
  return true;
}

std::vector<int32_t> InputReceiverList::TaskIds() const {
  std::vector<int32_t> ids;
  ids.reserve(by_task_.size());
  for (const auto& [priority, bucket] : buckets_)
    for (const Entry& entry : bucket) ids.push_back(entry.receiver.task_id);
  return ids;
}

int32_t InputReceiverList::TaskIdAt(size_t place) const {
  for (const auto& [priority, bucket] : buckets_) {
    if (place < bucket.size()) return std::next(bucket.begin(), static_cast<std::ptrdiff_t>(place))->receiver.task_id;
    place -= bucket.size();
  }
  return -1;
}

}  // namespace qn
